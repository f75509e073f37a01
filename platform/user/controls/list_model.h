// The items and the selection of a list box, shared with the list of a combo box.
#pragma once

#include <optional>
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

// The messages both controls answer the same way from their items, each under the control's own
// number: counting, reading, searching and item data. Their errors are LB_ERR (= CB_ERR).
struct ListQueries {
    UINT get_count;
    UINT get_selection;
    UINT get_text;
    UINT get_text_length;
    UINT find_prefix;
    UINT find_exact;
    UINT get_item_data;
    UINT set_item_data;
};

// The answer to one of `ids`' messages; nullopt for any other message.
std::optional<LRESULT> AnswerListQuery(ListModel& model, const ListQueries& ids, UINT message,
                                       WPARAM wparam, LPARAM lparam);

}  // namespace platform::user
