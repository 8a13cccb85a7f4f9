// The playback object table: the slots that a metafile's object records fill and that its
// SelectObject, DeleteObject, SelectPalette and region records name by index.
#pragma once

#include <functional>
#include <queue>
#include <vector>

#include "kavlib1/gdi.h"

namespace kav::player {

class ObjectTable {
 public:
  // A table over the caller's slots (a HANDLETABLE of `count` entries).
  ObjectTable(HGDIOBJ* slots, UINT count);

  // Puts an object into the lowest free slot; false when every slot is taken (the object is then
  // the caller's to delete). A record that should have made an object but could not takes its
  // slot all the same (a placeholder, `object` 0), so that the indices of later records still
  // name the objects they meant.
  bool Add(HGDIOBJ object);
  // The object in a slot; 0 for an index outside the table, a free slot or a placeholder.
  HGDIOBJ At(UINT index) const { return index < count_ ? slots_[index] : 0; }
  bool Taken(UINT index) const { return index < count_ && (slots_[index] != 0 || placeholders_[index]); }
  // Empties a slot and gives what it held.
  HGDIOBJ Take(UINT index);
  UINT count() const { return count_; }
  // An object taken out of its slot by a DeleteObject record while a state saved by SaveDC still
  // holds it: it cannot be deleted before that state is restored or dropped, and is deleted when
  // playback ends.
  void Defer(HGDIOBJ object) { deferred_.push_back(object); }
  std::vector<HGDIOBJ>& deferred() { return deferred_; }

 private:
  HGDIOBJ* slots_;
  UINT count_;
  std::vector<bool> placeholders_;
  // The free slots, lowest first, so that filling and emptying stay cheap in a table of 65,535:
  // those below next_ that were emptied, in a heap; from next_ on, every slot is as the table began
  // (free when 0), looked at only when Add comes to it, so that a table costs nothing to set up.
  std::priority_queue<UINT, std::vector<UINT>, std::greater<UINT>> free_;
  UINT next_ = 0;
  std::vector<HGDIOBJ> deferred_;
};

}  // namespace kav::player
