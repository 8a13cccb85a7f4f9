// Mappings aligned for 2 MiB pages, and the advice to use such pages where it pays. A 2 MiB page is
// one fault and one clear instead of 512 faults of about 2.5 us each here. But in a virtual machine
// that hands free memory back to its host (a virtio balloon reporting free pages), a 2 MiB page that
// has been free for a while must first be fetched back from the host: 8 to 9 ms instead of 0.1 ms,
// in about half of the runs after a pause of a second, where 4 KiB pages cost what they always
// cost. So 2 MiB pages are asked for only while memory this process has given back is still the
// machine's own: in the second after it unmapped a large mapping (a batch's next picture).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kav::platform {

constexpr size_t kHugePage = size_t{2} << 20;

// A private anonymous mapping of `bytes` that starts on a 2 MiB boundary, advised as
// AdviseHugePages advises; nullptr when there is none. UnmapHugeAligned(p, bytes) gives it back.
uint8_t* MapHugeAligned(size_t bytes);
void UnmapHugeAligned(void* p, size_t bytes);

// Advises 2 MiB pages for the mapping [p, p + bytes) when NoteUnmapped was told of 2 MiB or more
// within the last second.
void AdviseHugePages(void* p, size_t bytes);

// To be called once a mapping of `bytes` has been given back otherwise.
void NoteUnmapped(size_t bytes);

}  // namespace kav::platform
