/*
 * Keeps a list's items with their data and the selected index. As items are added, inserted and
 * deleted, the selection stays on the same item, or becomes -1 when that item is deleted. Searches
 * ignore case and wrap around the end. AnswerListQuery answers the query messages of any list
 * control through a table of that control's message ids.
 */
#include "list_model.h"

#include <algorithm>

#include "platform/host/strings.h"
#include "platform/user.h"

namespace platform::user {
namespace {

// Compares character by character after FoldCase; when one text is a prefix of the other, the
// shorter sorts first. For example, "ab" sorts before "Abc".
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

int ListModel::Add(std::u16string text) {
    auto at = items_.end();
    if (sorted_) {
        // upper_bound places an item after any equal items, so duplicates stay in the order they
        // were added. Unsorted lists append.
        at = std::upper_bound(items_.begin(), items_.end(), text,
                              [](const std::u16string& t, const ListItem& item) {
                                  return CompareNoCase(t, item.text) < 0;
                              });
    }
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, ListItem{std::move(text), 0});
    // An item added at or before the selection pushes the selection down by one.
    if (selection_ >= index) {
        ++selection_;
    }
    return index;
}

int ListModel::Insert(int index, std::u16string text) {
    // A negative index appends. Inserting ignores the sort order.
    if (index < 0) {
        index = Count();
    }
    if (index > Count()) {
        return -1;
    }
    items_.insert(items_.begin() + index, ListItem{std::move(text), 0});
    if (selection_ >= index) {
        ++selection_;
    }
    return index;
}

int ListModel::Delete(int index) {
    if (index < 0 || index >= Count()) {
        return -1;
    }
    items_.erase(items_.begin() + index);
    if (selection_ == index) {
        selection_ = -1;
    } else if (selection_ > index) {
        --selection_;
    }
    return Count();
}

void ListModel::Reset() {
    items_.clear();
    selection_ = -1;
}

const ListItem* ListModel::At(int index) const {
    return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

ListItem* ListModel::At(int index) {
    return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

// Checks every item once, starting after start and wrapping around. A start of -1 or out of range
// begins at item 0. For example, with 3 items and start 1, it checks items 2, 0 and 1.
template <typename Match>
int ListModel::Search(int start, Match match) const {
    const int n = Count();
    if (n == 0) {
        return -1;
    }
    if (start < -1 || start >= n) {
        start = -1;
    }
    for (int step = 1; step <= n; ++step) {
        const int i = (start + step) % n;
        if (match(items_[static_cast<std::size_t>(i)].text)) {
            return i;
        }
    }
    return -1;
}

int ListModel::FindExact(int start, std::u16string_view text) const {
    return Search(start, [text](const std::u16string& t) { return CompareNoCase(t, text) == 0; });
}

int ListModel::FindPrefix(int start, std::u16string_view text) const {
    return Search(start, [text](const std::u16string& t) {
        // An empty text matches the first item checked.
        return t.size() >= text.size() &&
               CompareNoCase(std::u16string_view(t).substr(0, text.size()), text) == 0;
    });
}

std::vector<std::u16string> ListModel::Texts() const {
    std::vector<std::u16string> texts;
    texts.reserve(items_.size());
    for (const auto& item : items_) {
        texts.push_back(item.text);
    }
    return texts;
}

// Returns nullopt for any message not in ids, so the caller can handle it. Failures return LB_ERR.
std::optional<LRESULT> AnswerListQuery(ListModel& model, const ListQueries& ids, UINT message,
                                       WPARAM wparam, LPARAM lparam) {
    const int index = static_cast<int>(wparam);
    const auto text = reinterpret_cast<LPCWSTR>(lparam);
    if (message == ids.get_count) {
        return model.Count();
    }
    if (message == ids.get_selection) {
        return model.selection() < 0 ? LB_ERR : model.selection();
    }
    if (message == ids.get_text) {
        const ListItem* item = model.At(index);
        auto* out = reinterpret_cast<LPWSTR>(lparam);
        if (item == nullptr || out == nullptr) {
            return LB_ERR;
        }
        // Copies the text and a terminator into the caller's buffer and returns the length without
        // the terminator.
        std::copy(item->text.begin(), item->text.end(), out);
        out[item->text.size()] = 0;
        return static_cast<LRESULT>(item->text.size());
    }
    if (message == ids.get_text_length) {
        const ListItem* item = model.At(index);
        return item == nullptr ? LB_ERR : static_cast<LRESULT>(item->text.size());
    }
    if (message == ids.find_prefix || message == ids.find_exact) {
        if (text == nullptr) {
            return LB_ERR;
        }
        const int found = message == ids.find_prefix ? model.FindPrefix(index, text)
                                                     : model.FindExact(index, text);
        return found < 0 ? LB_ERR : found;
    }
    if (message == ids.get_item_data) {
        const ListItem* item = model.At(index);
        return item == nullptr ? LB_ERR : item->data;
    }
    if (message == ids.set_item_data) {
        ListItem* item = model.At(index);
        if (item == nullptr) {
            return LB_ERR;
        }
        item->data = lparam;
        return LB_OKAY;
    }
    return std::nullopt;
}

}  // namespace platform::user
