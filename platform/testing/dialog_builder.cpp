/*
 * Builds dialog templates in memory, in the classic or the extended byte layout, for the tests to
 * pass to the dialog functions. The setter methods only record the dialog's title, position,
 * style, font and a list of control items, and each returns the builder so calls chain. Build lays
 * everything out afresh through Writer, which appends fields to bytes_ in host byte order. Bytes
 * and Template both rebuild before returning, so a template reflects every change made so far. A
 * pointer from Template is only good until the next rebuild or the builder's end.
 */
#include "dialog_builder.h"

#include <cstring>

namespace platform::testing {
namespace {

// Appends fixed-size fields and strings to the given byte vector. It keeps only a reference, so
// the vector must outlive it.
class Writer {
  public:
    explicit Writer(std::vector<std::byte>& out) : out_(out) {}
    template <typename T>
    void Put(T value) {
        const auto* p = reinterpret_cast<const std::byte*>(&value);
        out_.insert(out_.end(), p, p + sizeof(T));
    }
    // UTF-16 text followed by a zero terminator. Empty text is just the terminator.
    void Text(std::u16string_view text) {
        for (char16_t c : text) {
            Put<char16_t>(c);
        }
        Put<char16_t>(0);
    }
    // 0xFFFF marks that a number follows in place of a string.
    void Ordinal(WORD ordinal) {
        Put<WORD>(0xFFFF);
        Put<WORD>(ordinal);
    }
    // Pads with zeros until the size is a multiple of n. The padding is measured from the vector's
    // start, that is, from the template's first byte.
    void Align(std::size_t n) {
        while (out_.size() % n != 0) {
            out_.push_back(std::byte{0});
        }
    }

  private:
    std::vector<std::byte>& out_;
};

}  // namespace

DialogBuilder::DialogBuilder(std::u16string_view title, short x, short y, short cx, short cy,
                             DWORD style)
    : title_(title), x_(x), y_(y), cx_(cx), cy_(cy), style_(style) {}

DialogBuilder& DialogBuilder::Extended(bool extended) {
    extended_ = extended;
    return *this;
}

DialogBuilder& DialogBuilder::Font(WORD points, std::u16string_view face) {
    points_ = points;
    face_ = face;
    // DS_SETFONT is what makes Build write the point size and face.
    style_ |= DS_SETFONT;
    return *this;
}

DialogBuilder& DialogBuilder::Class(std::u16string_view window_class) {
    class_ = window_class;
    return *this;
}

DialogBuilder& DialogBuilder::Style(DWORD style) {
    // Replaces the style but keeps DS_SETFONT if Font set it, so Style after Font does not drop
    // the font.
    style_ = style | (style_ & DS_SETFONT);
    return *this;
}

DialogBuilder& DialogBuilder::Control(WORD class_ordinal, DWORD id, std::u16string_view title,
                                      short x, short y, short cx, short cy, DWORD style,
                                      DWORD ex_style) {
    // No class name here, so Build writes class_ordinal. The title's ordinal is 0, so Build writes
    // the title text.
    items_.push_back(
        {style, ex_style, x, y, cx, cy, id, class_ordinal, {}, 0, std::u16string(title)});
    return *this;
}

DialogBuilder& DialogBuilder::Control(std::u16string_view window_class, DWORD id,
                                      std::u16string_view title, short x, short y, short cx,
                                      short cy, DWORD style, DWORD ex_style) {
    items_.push_back({style, ex_style, x, y, cx, cy, id, 0, std::u16string(window_class), 0,
                      std::u16string(title)});
    return *this;
}

DialogBuilder& DialogBuilder::ControlWithImage(WORD class_ordinal, DWORD id, WORD resource, short x,
                                               short y, short cx, short cy, DWORD style) {
    // The title is written as the resource ordinal instead of text. A resource of 0 falls back to
    // the empty title text.
    items_.push_back({style, 0, x, y, cx, cy, id, class_ordinal, {}, resource, {}});
    return *this;
}

DialogBuilder& DialogBuilder::Static(DWORD id, std::u16string_view text, short x, short y, short cx,
                                     short cy, DWORD style) {
    // Each helper adds WS_CHILD and WS_VISIBLE, plus its own defaults, to the caller's style.
    return Control(0x0082, id, text, x, y, cx, cy, WS_CHILD | WS_VISIBLE | style);
}

DialogBuilder& DialogBuilder::Button(DWORD id, std::u16string_view text, short x, short y, short cx,
                                     short cy, DWORD style) {
    return Control(0x0080, id, text, x, y, cx, cy, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style);
}

DialogBuilder& DialogBuilder::Edit(DWORD id, short x, short y, short cx, short cy, DWORD style) {
    return Control(0x0081, id, u"", x, y, cx, cy,
                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | style);
}

DialogBuilder& DialogBuilder::Combo(DWORD id, short x, short y, short cx, short cy, DWORD style) {
    return Control(0x0085, id, u"", x, y, cx, cy, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style);
}

DialogBuilder& DialogBuilder::List(DWORD id, short x, short y, short cx, short cy, DWORD style) {
    return Control(0x0083, id, u"", x, y, cx, cy,
                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | style);
}

void DialogBuilder::Build() {
    bytes_.clear();
    Writer w(bytes_);
    // The extended header starts with version 1 and the 0xFFFF signature, then the help id, the
    // extended style and the style. The classic header is the style, then an extended style of 0.
    if (extended_) {
        w.Put<WORD>(1);
        w.Put<WORD>(0xFFFF);
        w.Put<DWORD>(0);  // help id
        w.Put<DWORD>(0);  // extended style
        w.Put<DWORD>(style_);
    } else {
        w.Put<DWORD>(style_);
        w.Put<DWORD>(0);
    }
    // The count is a WORD, so more than 65535 items would wrap.
    w.Put<WORD>(static_cast<WORD>(items_.size()));
    w.Put<short>(x_);
    w.Put<short>(y_);
    w.Put<short>(cx_);
    w.Put<short>(cy_);
    w.Put<WORD>(0);  // no menu
    if (class_.empty()) {
        // A single zero WORD means the default dialog class. Otherwise the class name is written
        // as text.
        w.Put<WORD>(0);
    } else {
        w.Text(class_);
    }
    w.Text(title_);
    if (style_ & DS_SETFONT) {
        w.Put<WORD>(points_);
        // After the point size, the extended form has weight, italic and character-set fields that
        // the classic form lacks.
        if (extended_) {
            w.Put<WORD>(400);
            w.Put<BYTE>(0);
            w.Put<BYTE>(1);
        }
        w.Text(face_);
    }
    for (const Item& item : items_) {
        // Every item starts on a 4-byte boundary, so the header or the previous item is padded
        // first.
        w.Align(4);
        if (extended_) {
            w.Put<DWORD>(0);
            w.Put<DWORD>(item.ex_style);
            w.Put<DWORD>(item.style);
        } else {
            w.Put<DWORD>(item.style);
            w.Put<DWORD>(item.ex_style);
        }
        w.Put<short>(item.x);
        w.Put<short>(item.y);
        w.Put<short>(item.cx);
        w.Put<short>(item.cy);
        // Extended items carry a DWORD id after a leading help id; classic items cut the id to a
        // WORD.
        if (extended_) {
            w.Put<DWORD>(item.id);
        } else {
            w.Put<WORD>(static_cast<WORD>(item.id));
        }
        if (item.class_name.empty()) {
            w.Ordinal(item.class_ordinal);
        } else {
            w.Text(item.class_name);
        }
        if (item.title_ordinal != 0) {
            w.Ordinal(item.title_ordinal);
        } else {
            w.Text(item.title);
        }
        // A zero size for each item's extra creation data.
        w.Put<WORD>(0);  // no creation data
    }
}

const std::vector<std::byte>& DialogBuilder::Bytes() {
    Build();
    return bytes_;
}

// Rebuilds, then returns the vector's buffer viewed as a template. Classic or extended, it starts
// at the first byte.
const DLGTEMPLATE* DialogBuilder::Template() {
    Build();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
}

}  // namespace platform::testing
