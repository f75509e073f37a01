// The items and the selection of a list box, shared with the list of a combo box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::user {

struct ListItem {
    std::u16string text;
    LPARAM data = 0;
};

class ListModel {
  public:
    explicit ListModel(bool sorted) : sorted_(sorted) {}

    // Adds in sorted position (case-insensitive, after equal items) or at the end; the index.
    int Add(std::u16string text);
    // At `index` (-1: the end) without sorting; -1 when index is past the end.
    int Insert(int index, std::u16string text);
    // The number of items left, or -1 for a bad index.
    int Delete(int index);
    void Reset();

    int Count() const { return static_cast<int>(items_.size()); }
    const ListItem* At(int index) const;
    ListItem* At(int index);
    // Searches from the item after `start` (-1: from the first) round to `start`; -1 if none.
    // Both compare without regard to case.
    int FindExact(int start, std::u16string_view text) const;
    int FindPrefix(int start, std::u16string_view text) const;

    int selection() const { return selection_; }
    void set_selection(int index) { selection_ = index; }
    std::vector<std::u16string> Texts() const;

  private:
    template <typename Match>
    int Search(int start, Match match) const;

    bool sorted_;
    std::vector<ListItem> items_;
    int selection_ = -1;
};

}  // namespace platform::user
