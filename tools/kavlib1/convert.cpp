#include "convert.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "describe.h"
#include "kavlib1/kavlib1.hpp"
#include "messages.h"
#include "save.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

struct Job {
  std::string input;
  // Where the output goes: a path whose extension the kind decides (stem), or the user's own file.
  std::string output;
  bool named_by_user = false;
  std::string refusal;  // set when the job is not run at all
};

// In a worker: SIGINT, SIGTERM and SIGHUP end it at once, except from the start of writing an
// output until the job is reported, so that every output the batch wrote is whole and reported.
volatile sig_atomic_t g_writing_output = 0;
volatile sig_atomic_t g_stop_when_reported = 0;

// -o -: the one output goes to standard output.
constexpr const char* kStandardOutput = "-";

struct Outcome {
  bool ok = false;
  std::string line;                 // for standard output (none under --quiet)
  std::vector<std::string> errors;  // for standard error
  bool line_to_stderr = false;      // standard output holds the picture itself
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ExtensionOf(const fs::path& p) {
  std::string e = p.extension().string();
  return e.empty() ? e : Lower(e.substr(1));
}

bool KnownExtension(const fs::path& p, DWORD extensions) {
  const auto& known = kavlib1::KnownExtensions(extensions);
  return std::find(known.begin(), known.end(), ExtensionOf(p)) != known.end();
}

fs::path WithoutExtension(fs::path p) {
  return p.replace_extension();
}

std::vector<Job> Plan(const ConvertOptions& o) {
  std::vector<Job> jobs;
  std::error_code ec;
  bool batch = o.inputs.size() > 1;
  for (const std::string& in : o.inputs) batch = batch || fs::is_directory(in, ec);
  const fs::path out = o.output;
  for (const std::string& in : o.inputs) {
    if (fs::is_directory(in, ec)) {
      std::vector<fs::path> found;
      for (auto it = fs::recursive_directory_iterator(in, fs::directory_options::skip_permission_denied, ec);
           it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && KnownExtension(it->path(), ImportExtensions(o.strict)))
          found.push_back(it->path());
      }
      std::sort(found.begin(), found.end());
      for (const fs::path& f : found) {
        fs::path stem =
            o.output.empty() ? WithoutExtension(f) : out / WithoutExtension(f.lexically_relative(in));
        jobs.push_back({f.string(), stem.string(), false, ""});
      }
    } else if (o.output.empty()) {
      jobs.push_back({in, WithoutExtension(in).string(), false, ""});
    } else if (batch || fs::is_directory(out, ec) || o.output.back() == '/') {
      jobs.push_back({in, (out / WithoutExtension(fs::path(in).filename())).string(), false, ""});
    } else {
      jobs.push_back({in, o.output, true, ""});
    }
  }
  // Two inputs that differ only in their extension would write the same file.
  std::map<std::string, std::string> taken;
  for (Job& j : jobs) {
    std::string key = j.named_by_user ? j.output : j.output + ".*";
    auto [it, fresh] = taken.emplace(key, j.input);
    if (!fresh)
      j.refusal = "kavlib1: " + j.input + ": not converted, its output would be that of " + it->second;
  }
  return jobs;
}

// The output's extension by the kind imported; an error when the user's file name does not fit it.
// A metafile picture is drawn as png or bmp, or kept as it is under --format wmf or an output
// ending in .wmf.
bool OutputPath(const Job& job, kavlib1::Kind kind, const std::string& format, std::string* path,
                std::string* error) {
  std::string wanted = format == "wmf" && kind != kavlib1::Kind::kMetafilePicture ? "png" : format;
  if (kind == kavlib1::Kind::kText) wanted = "txt";
  if (!job.named_by_user) {
    *path = job.output + "." + wanted;
    return true;
  }
  if (job.output == kStandardOutput) {
    *path = job.output;
    return true;
  }
  std::string given = ExtensionOf(job.output);
  bool picture = kind == kavlib1::Kind::kDib || kind == kavlib1::Kind::kBitmap;
  bool metafile = kind == kavlib1::Kind::kMetafilePicture;
  if (given == wanted || ((picture || metafile) && (given == "png" || given == "bmp")) ||
      (metafile && given == "wmf")) {
    *path = job.output;
    return true;
  }
  *error = std::string("it holds a ") + kavlib1::KindName(kind) + ", which is written as " +
           (picture    ? ".png or .bmp"
            : metafile ? ".png, .bmp or .wmf"
                       : "." + wanted) +
           ", not as " + job.output;
  return false;
}

// Writes every byte, or fails with errno set (0 for a write that took nothing).
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::string& s) {
  return WriteAll(fd, s.data(), s.size());
}

// A metafile picture drawn at its natural size, as PNG or BMP; the drawing's warnings join the
// job's messages.
kavlib1::ByteVector DrawnMetafile(const kavlib1::MetafilePicture& picture, bool bmp, const ConvertOptions& o,
                                  const std::string& input, Outcome* r, std::string* error) {
  kavlib1::DrawOptions options;
  options.dpi = o.dpi;
  options.smooth = o.smooth;
  kavlib1::Pixels pixels;  // a PNG is written from the drawing surface: only its size comes here
  std::vector<std::string> warnings;
  std::string why;
  kavlib1::ByteVector out;
  if (bmp) {
    if (kavlib1::DrawMetafile(picture, 0, 0, options, &pixels, &why, &warnings))
      out = kavlib1::EncodeBmp(pixels, error);
  } else {
    out = kavlib1::DrawMetafilePng(picture, 0, 0, options, o.png_level, &why, &warnings, &pixels);
    if (out.empty()) *error = why;
  }
  if (pixels.width == 0) {
    *error = "it cannot be drawn: " + why;
    return {};
  }
  for (const std::string& w : warnings) r->errors.push_back("kavlib1: " + input + ": warning: " + w);
  return out;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// An NT clipboard file's enhanced metafile, which the library does not draw, written as it was
// stored beside the output: <output without its extension>.emf. Standard output takes one picture,
// so with -o - it is not written.
bool SaveEnhMetafile(const Job& job, const kavlib1::Imported& im, const ConvertOptions& o, Outcome* r) {
  if (job.output == kStandardOutput) {
    r->errors.push_back("kavlib1: " + job.input +
                        ": its enhanced metafile is not written to standard output");
    return false;
  }
  const std::string path =
      (job.named_by_user ? WithoutExtension(job.output) : fs::path(job.output)).string() + ".emf";
  std::string error;
  if (SameFile(path, job.input)) {
    r->errors.push_back("kavlib1: " + job.input + ": its enhanced metafile is not written, " + path +
                        " is the input itself");
    return false;
  }
  if (!Save(path, im.enhanced_metafile, o.force, &error)) {
    r->errors.push_back("kavlib1: cannot write " + path + ": " + error);
    return false;
  }
  if (!o.quiet)
    r->line += (r->line.empty() ? "" : "\n") + job.input + ": enhanced metafile, " +
               std::to_string(im.enhanced_metafile.size()) + " bytes, not drawn -> " + path;
  return true;
}

Outcome ConvertUnguarded(const Job& job, const ConvertOptions& o) {
  Outcome r;
  if (!job.refusal.empty()) {
    r.errors.push_back(job.refusal);
    return r;
  }
  KavSetScreenSize(o.screen.width, o.screen.height);
  kavlib1::Imported im =
      kavlib1::Import(job.input, {o.type, "", o.reader, 0, ImportExtensions(o.strict), ImportPage(o.page)});
  for (std::string& line : BoxLines(im.boxes, o.verbose)) r.errors.push_back(std::move(line));
  if (!im.ok() && !im.enhanced_metafile.empty()) {
    // The enhanced metafile is all the file gives: it is the output.
    r.ok = SaveEnhMetafile(job, im, o, &r);
    return r;
  }
  if (!im.ok()) {
    if (im.boxes.empty()) r.errors.push_back("kavlib1: nothing imported from " + job.input);
    if (std::string missing = MissingPage(job.input, o.page, o.strict); !missing.empty())
      r.errors.push_back(missing);
    return r;
  }
  std::string path, error;
  if (!OutputPath(job, im.kind, o.format, &path, &error)) {
    r.errors.push_back("kavlib1: " + job.input + ": " + error);
    return r;
  }
  kavlib1::ByteVector bytes;
  // A DIB written as BMP goes out straight from its block, the file header before it.
  kavlib1::GlobalBlock converted;
  std::optional<kavlib1::BmpFile> in_place;
  switch (im.kind) {
    case kavlib1::Kind::kText:
      bytes = kavlib1::TextBytes(im.text.get());
      break;
    case kavlib1::Kind::kMetafilePicture: {
      const std::string format = path == kStandardOutput ? o.format : ExtensionOf(path);
      if (format == "wmf")
        bytes = kavlib1::EncodeWmf(im.picture, &error);
      else
        bytes = DrawnMetafile(im.picture, format == "bmp", o, job.input, &r, &error);
      break;
    }
    case kavlib1::Kind::kDib:
    case kavlib1::Kind::kBitmap: {
      HGLOBAL dib = im.dib.get();
      if (im.kind == kavlib1::Kind::kBitmap) {
        converted = kavlib1::DibFromBitmap(im.bitmap.get(), im.palette.get());
        dib = converted.get();
        if (!dib) error = "its bitmap cannot be turned into a DIB";
      }
      const bool bmp = path == kStandardOutput ? o.format == "bmp" : ExtensionOf(path) == "bmp";
      if (dib && bmp)
        in_place.emplace(dib, &error);
      else if (dib)
        bytes = kavlib1::EncodePng(dib, &error, o.png_level);
      break;
    }
    case kavlib1::Kind::kNone:
      break;
  }
  if (!error.empty()) {
    r.errors.push_back("kavlib1: " + job.input + ": cannot be written: " + error);
    return r;
  }
  std::vector<kavlib1::ByteRun> runs{kavlib1::ByteRun(bytes)};
  if (in_place) {
    const auto file = in_place->runs();
    runs.assign(file.begin(), file.end());
  }
  g_writing_output = 1;  // a worker's stop waits until this job is reported
  if (path == kStandardOutput) {
    bool written = true;
    for (size_t i = 0; i < runs.size() && written; ++i)
      written = WriteAll(STDOUT_FILENO, runs[i].data(), runs[i].size());
    if (!written) {
      r.errors.push_back(std::string("kavlib1: cannot write standard output: ") +
                         (errno ? std::strerror(errno) : "nothing was taken"));
      return r;
    }
    r.ok = true;
    r.line_to_stderr = true;
    if (!o.quiet) r.line = job.input + ": " + Summary(im) + " -> standard output";
    if (!im.enhanced_metafile.empty()) SaveEnhMetafile(job, im, o, &r);
    return r;
  }
  if (SameFile(path, job.input)) {
    r.errors.push_back("kavlib1: " + job.input + ": not converted, the output " + path +
                       " is the input itself");
    return r;
  }
  if (!Save(path, runs, o.force, &error)) {
    r.errors.push_back("kavlib1: cannot write " + path + ": " + error);
    return r;
  }
  r.ok = true;
  if (!o.quiet) r.line = job.input + ": " + Summary(im) + " -> " + path;
  if (!im.enhanced_metafile.empty()) SaveEnhMetafile(job, im, o, &r);
  return r;
}

// One input converted; running out of memory fails that input, and a batch goes on.
Outcome Convert(const Job& job, const ConvertOptions& o) {
  try {
    return ConvertUnguarded(job, o);
  } catch (const std::bad_alloc&) {
    Outcome r;
    r.errors.push_back("kavlib1: " + job.input + ": not converted: out of memory");
    return r;
  }
}

// A progress bar on standard error, drawn only when that is a terminal.
class Progress {
 public:
  Progress(bool on, size_t total) : on_(on), total_(total) {}
  void Clear() {
    if (on_ && drawn_) std::fputs("\r\x1b[K", stderr), drawn_ = false;
  }
  void Draw(size_t done) {
    if (!on_) return;
    const size_t width = 30, filled = total_ ? done * width / total_ : width;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu\x1b[K", std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), done, total_);
    std::fflush(stderr);
    drawn_ = true;
  }

 private:
  bool on_;
  size_t total_;
  bool drawn_ = false;
};

void Print(const Outcome& r, bool quiet) {
  for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (r.ok && !quiet) std::fprintf(r.line_to_stderr ? stderr : stdout, "%s\n", r.line.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
}

// Worker processes: each reads job numbers from its task pipe and answers each job on its result
// pipe with a CBOR record behind its 4-byte length. CBOR carries the paths and box texts byte for
// byte, also when they are no UTF-8 (file names of old systems often are not), where JSON text
// would replace those bytes. A worker that dies takes only its current job with it; one that takes
// longer than the time budget is stopped and replaced.
using Clock = std::chrono::steady_clock;

struct Worker {
  pid_t pid = -1;
  int tasks = -1;
  int results = -1;
  long current = -1;
  std::string buffer;
  Clock::time_point started;  // of the current job
  bool stopped = false;       // sent SIGTERM: over its time, or the batch was interrupted
  bool timed_out = false;
  Clock::time_point stopped_at;
};

// A stopped worker that is still there after this long is killed.
constexpr auto kGraceAfterStop = std::chrono::seconds(2);

void StopWorker(int signal) {
  if (g_writing_output)
    g_stop_when_reported = 1;
  else
    ::_exit(128 + signal);
}

// In the batch's own process: the signal that interrupted it, and a pipe that wakes its poll.
volatile sig_atomic_t g_interrupted = 0;
int g_wake[2] = {-1, -1};

void InterruptBatch(int signal) {
  g_interrupted = signal;
  if (g_wake[1] >= 0) {
    const char c = 0;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &c, 1);
  }
}

void HandleStops(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

[[noreturn]] void WorkerLoop(int tasks, int results, const std::vector<Job>& jobs, const ConvertOptions& o) {
  // A stall for the tests of the time budget: the worker waits for ever on the input of this name.
  const char* stall = std::getenv("KAVLIB1_TEST_STALL");
  uint32_t index;
  for (;;) {
    ssize_t n = ::read(tasks, &index, sizeof index);
    if (n < 0 && errno == EINTR) continue;
    if (n != sizeof index || index >= jobs.size()) break;
    if (stall && fs::path(jobs[index].input).filename() == stall)
      for (;;) ::pause();
    Outcome r = Convert(jobs[index], o);
    nlohmann::json j{{"job", index}, {"ok", r.ok}, {"line", r.line}, {"errors", r.errors}};
    std::vector<uint8_t> record = nlohmann::json::to_cbor(j);
    auto length = static_cast<uint32_t>(record.size());
    std::string message(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(record.begin(), record.end());
    const bool sent = WriteAll(results, message);
    g_writing_output = 0;
    if (!sent || g_stop_when_reported) break;
  }
  ::_exit(0);
}

bool Spawn(Worker* w, const std::vector<Job>& jobs, const ConvertOptions& o, std::vector<Worker>* all) {
  int task_pipe[2], result_pipe[2];
  if (::pipe(task_pipe) != 0) return false;
  if (::pipe(result_pipe) != 0) {
    ::close(task_pipe[0]), ::close(task_pipe[1]);
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) {
    for (int fd : {task_pipe[0], task_pipe[1], result_pipe[0], result_pipe[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    HandleStops(StopWorker);
    for (const Worker& other : *all) {
      if (other.tasks >= 0) ::close(other.tasks);
      if (other.results >= 0) ::close(other.results);
    }
    for (int& fd : g_wake) ::close(fd), fd = -1;
    ::close(task_pipe[1]);
    ::close(result_pipe[0]);
    WorkerLoop(task_pipe[0], result_pipe[1], jobs, o);
  }
  ::close(task_pipe[0]);
  ::close(result_pipe[1]);
  *w = Worker{};
  w->pid = pid;
  w->tasks = task_pipe[1];
  w->results = result_pipe[0];
  return true;
}

void Stop(Worker* w, bool timed_out) {
  if (w->pid <= 0 || w->stopped) return;
  ::kill(w->pid, SIGTERM);
  w->stopped = true;
  w->timed_out = timed_out;
  w->stopped_at = Clock::now();
  if (w->tasks >= 0) ::close(w->tasks), w->tasks = -1;
}

int RunBatch(const std::vector<Job>& jobs, const ConvertOptions& o) {
  const auto start = Clock::now();
  ::signal(SIGPIPE, SIG_IGN);
  if (::pipe(g_wake) == 0) {
    for (int fd : g_wake)
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  HandleStops(InterruptBatch);
  const auto budget = std::chrono::seconds(o.timeout);
  std::vector<Outcome> outcomes(jobs.size());
  std::vector<bool> done(jobs.size(), false);
  size_t next_job = 0, finished = 0, printed = 0, imported = 0;
  Progress progress(!o.quiet && ::isatty(STDERR_FILENO), jobs.size());

  auto record = [&](size_t index, Outcome r) {
    imported += r.ok ? 1 : 0;
    outcomes[index] = std::move(r);
    done[index] = true;
    ++finished;
    progress.Clear();
    // Lines come out in the order of the inputs, whichever worker finished first; what is printed
    // is not kept.
    while (printed < jobs.size() && done[printed]) {
      Print(outcomes[printed], o.quiet);
      outcomes[printed++] = Outcome{};
    }
    progress.Draw(finished);
  };
  auto give_work = [&](Worker& w) {
    while (next_job < jobs.size() && !g_interrupted) {
      size_t index = next_job++;
      if (!jobs[index].refusal.empty()) {
        record(index, Convert(jobs[index], o));
        continue;
      }
      auto job = static_cast<uint32_t>(index);
      w.current = static_cast<long>(index);
      w.started = Clock::now();
      if (WriteAll(w.tasks, std::string(reinterpret_cast<const char*>(&job), sizeof job))) return;
      w.current = -1;
      --next_job;
      return;
    }
    ::close(w.tasks);
    w.tasks = -1;
  };

  long cores = o.jobs > 0 ? o.jobs : ::sysconf(_SC_NPROCESSORS_ONLN);
  size_t count = std::min<size_t>(static_cast<size_t>(std::max(cores, 1L)), jobs.size());
  // Processes already share the cores: each writes its PNG files on its own thread, unless asked.
  if (o.threads == 0 && count > 1) KavSetWorkerThreads(1);
  std::vector<Worker> workers;
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Worker w;
    if (!Spawn(&w, jobs, o, &workers)) break;
    workers.push_back(w);
  }
  if (workers.empty()) {
    // No processes to be had: do the work here, on the threads asked for.
    KavSetWorkerThreads(static_cast<unsigned>(o.threads));
    for (size_t i = 0; i < jobs.size() && !g_interrupted; ++i) record(i, Convert(jobs[i], o));
  }
  for (Worker& w : workers) give_work(w);
  progress.Draw(finished);

  bool interrupted = false;
  while (finished < jobs.size()) {
    if (g_interrupted && !interrupted) {
      interrupted = true;
      for (Worker& w : workers) Stop(&w, false);
    }
    // Wake for the first worker over its time, and for a stopped one still there.
    const auto now = Clock::now();
    auto wake = Clock::time_point::max();
    for (Worker& w : workers) {
      if (w.pid <= 0) continue;
      if (w.stopped) {
        if (now - w.stopped_at >= kGraceAfterStop) ::kill(w.pid, SIGKILL);
        wake = std::min(wake, w.stopped_at + kGraceAfterStop);
      } else if (w.current >= 0 && o.timeout > 0) {
        if (now - w.started >= budget)
          Stop(&w, true);
        else
          wake = std::min(wake, w.started + budget);
      }
    }
    std::vector<pollfd> fds;
    std::vector<Worker*> owners;
    for (Worker& w : workers)
      if (w.results >= 0) fds.push_back({w.results, POLLIN, 0}), owners.push_back(&w);
    if (fds.empty()) break;
    if (g_wake[0] >= 0) fds.push_back({g_wake[0], POLLIN, 0});
    int wait_ms = -1;
    if (wake != Clock::time_point::max()) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
      wait_ms = static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
    }
    if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (g_wake[0] >= 0 && fds.back().revents) {
      char drain[64];
      while (::read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t k = 0; k < owners.size(); ++k) {
      if (!fds[k].revents) continue;
      Worker& w = *owners[k];
      char buf[4096];
      ssize_t n = ::read(w.results, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        w.buffer.append(buf, static_cast<size_t>(n));
        for (;;) {
          uint32_t length = 0;
          if (w.buffer.size() < sizeof length) break;
          std::memcpy(&length, w.buffer.data(), sizeof length);
          const size_t whole = sizeof length + size_t{length};
          if (w.buffer.size() < whole) break;
          nlohmann::json j = nlohmann::json::from_cbor(
              w.buffer.begin() + sizeof length, w.buffer.begin() + static_cast<long>(whole), true, false);
          w.buffer.erase(0, whole);
          if (j.is_discarded()) continue;
          Outcome r{j["ok"].get<bool>(), j["line"].get<std::string>(),
                    j["errors"].get<std::vector<std::string>>()};
          w.current = -1;
          record(j["job"].get<size_t>(), std::move(r));
          if (w.tasks >= 0) give_work(w);
        }
        continue;
      }
      // The worker is gone.
      ::close(w.results);
      w.results = -1;
      if (w.tasks >= 0) ::close(w.tasks), w.tasks = -1;
      int status = 0;
      ::waitpid(w.pid, &status, 0);
      w.pid = -1;
      // Ctrl-C reaches the workers too: one it ended leaves its input not done, not failed.
      if (w.current >= 0 && !g_interrupted) {
        Outcome r;
        const std::string& input = jobs[static_cast<size_t>(w.current)].input;
        if (w.timed_out) {
          r.errors.push_back("kavlib1: " + input + ": timed out after " + std::to_string(o.timeout) +
                             " s (--timeout), its worker process stopped");
        } else {
          std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                : "status " + std::to_string(WEXITSTATUS(status));
          r.errors.push_back("kavlib1: " + input + ": the import stopped its worker process (" + how + ")");
        }
        record(static_cast<size_t>(w.current), std::move(r));
      }
      w.current = -1;
      if (!g_interrupted && next_job < jobs.size() && Spawn(&w, jobs, o, &workers)) give_work(w);
    }
  }
  for (Worker& w : workers) {
    if (w.tasks >= 0) ::close(w.tasks);
    if (w.results >= 0) ::close(w.results);
    if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
  }
  // Anything no worker could take is done here.
  for (size_t i = 0; i < jobs.size() && !g_interrupted; ++i)
    if (!done[i]) record(i, Convert(jobs[i], o));
  // Interrupted: what was done after the first job left undone is printed all the same.
  for (size_t i = printed; i < jobs.size(); ++i)
    if (done[i]) Print(outcomes[i], o.quiet);
  progress.Clear();

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (g_interrupted) {
    std::fprintf(stderr, "kavlib1: interrupted: %zu converted, %zu failed, %zu not done, in %.2f s\n",
                 imported, finished - imported, jobs.size() - finished, seconds);
    return 128 + g_interrupted;
  }
  if (!o.quiet)
    std::fprintf(stderr, "kavlib1: %zu converted, %zu failed, in %.2f s\n", imported, jobs.size() - imported,
                 seconds);
  return imported == jobs.size() ? 0 : 1;
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  std::error_code ec;
  bool several = options.inputs.size() > 1;
  for (const std::string& in : options.inputs) several = several || std::filesystem::is_directory(in, ec);
  if (several && !options.output.empty() && std::filesystem::exists(options.output, ec) &&
      !std::filesystem::is_directory(options.output, ec)) {
    std::fprintf(stderr, "kavlib1: --output %s is a file; several inputs need a folder\n",
                 options.output.c_str());
    return 2;
  }
  if (options.output == kStandardOutput) {
    if (several || options.inputs.size() != 1) {
      std::fprintf(stderr, "kavlib1: -o - writes one picture; give one input file\n");
      return 2;
    }
    if (::isatty(STDOUT_FILENO)) {
      std::fprintf(stderr,
                   "kavlib1: -o - would write the picture to a terminal; send standard output to a file or "
                   "a pipe\n");
      return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);  // a reader that went away is reported as a failed write
  }
  if (options.threads > 0) KavSetWorkerThreads(static_cast<unsigned>(options.threads));
  std::vector<Job> jobs = Plan(options);
  if (jobs.empty()) {
    std::fprintf(stderr, "kavlib1: no pictures found in %s\n", options.inputs.front().c_str());
    return 1;
  }
  bool batch =
      jobs.size() > 1 || (options.inputs.size() == 1 && std::filesystem::is_directory(options.inputs[0]));
  if (!batch) {
    Outcome r = Convert(jobs.front(), options);
    Print(r, options.quiet);
    return r.ok ? 0 : 1;
  }
  return RunBatch(jobs, options);
}

}  // namespace tool
