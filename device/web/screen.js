// The handheld's screen drawn from the display's snapshots (device/daemon/API.md), updated in
// place: every window keeps its element from one snapshot to the next, so nothing flickers.

const TITLE_BAR_HEIGHT = 26;
const MENU_BAR_HEIGHT = 26;
const TITLE_BUTTON_WIDTH = 26;
const SIP_BUTTON_WIDTH = 30;
const MENU_ITEM_HEIGHT = 18;
const MENU_WIDTH = 140;

// Window and control styles the drawing looks at.
const WS_BORDER = 0x00800000;
const SS_TYPEMASK = 0x1f;
const SS_CENTER = 0x1;
const SS_RIGHT = 0x2;
const SS_NOPREFIX = 0x80;
const BS_DEFPUSHBUTTON = 0x1;
const ES_CENTER = 0x1;
const ES_RIGHT = 0x2;
const ES_MULTILINE = 0x4;
// DrawText formats.
const DT_CENTER = 0x1;
const DT_RIGHT = 0x2;
const DT_VCENTER = 0x4;
const DT_BOTTOM = 0x8;
const DT_SINGLELINE = 0x20;
// Message-box icons.
const MB_ICONS = { 0x10: 'stop', 0x20: 'question', 0x30: 'exclamation', 0x40: 'information' };

// Controls the keyboard reaches: Enter or Space presses a button, a combo box opens its list,
// arrow keys move through a list box, and typing goes into an edit control.
const KEYBOARD_KINDS = new Set(['button', 'checkbox', 'radio', 'edit', 'combobox', 'listbox']);

const FACES = 'Tahoma, "Liberation Sans", Arial, Helvetica, "DejaVu Sans", sans-serif';

// COLORREF 0x00BBGGRR as CSS.
export function cssColor(colorref) {
  const r = colorref & 0xff;
  const g = (colorref >> 8) & 0xff;
  const b = (colorref >> 16) & 0xff;
  return `rgb(${r}, ${g}, ${b})`;
}

// "&Save" shows as "Save" ("&&" is one "&").
export function withoutPrefix(text) {
  return text.replace(/&(&?)/g, (_, second) => second);
}

function fontCss(font) {
  if (!font) return null;
  const size = font.char_height || Math.abs(font.height) || 11;
  const face = font.face ? `"${font.face.replace(/"/g, '')}", ${FACES}` : FACES;
  return `${font.italic ? 'italic ' : ''}${font.weight || 400} ${size}px/${Math.round(size * 13 / 11)}px ${face}`;
}

function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function setStyle(element, name, value) {
  const text = value ?? '';
  if (element.style[name] !== text) element.style[name] = text;
}

function child(element, className, tag = 'span') {
  let found = element.querySelector(`:scope > .${className}`);
  if (!found) {
    found = document.createElement(tag);
    found.className = className;
    // Fixed parts come before the child windows.
    element.insertBefore(found, element.querySelector(':scope > .w'));
  }
  return found;
}

function drop(element, className) {
  element.querySelector(`:scope > .${className}`)?.remove();
}

export class ScreenView {
  // `send(input)` posts to /api/input; `image(kind, id, size)` gives a resource's URL.
  constructor(root, { send, image, onNote }) {
    this.root = root;
    this.send = send;
    this.image = image;
    this.onNote = onNote ?? (() => {});
    this.windows = new Map();  // hwnd -> element
    this.state = null;
    this.clock = '';
    this.root.innerHTML = '';
    this.desktop = this.make('div', 'desktop');
    this.titleBar = this.make('div', 'title-bar');
    this.titleBar.innerHTML =
        '<span class="start" aria-hidden="true"></span><span class="title"></span>' +
        '<span class="clock"></span><button type="button" class="title-button"></button>';
    this.menuBar = this.make('div', 'menu-bar');
    this.popup = this.make('div', 'popup');
    this.popup.setAttribute('role', 'menu');
    this.dropdown = this.make('ul', 'dropdown');
    this.dropdown.id = `${root.id || 'screen'}-dropdown`;
    this.dropdown.setAttribute('role', 'listbox');
    this.dropdown.hidden = true;
    this.combo = null;   // the combo box element whose list is open
    this.active = -1;    // the list's item the keyboard is on
    this.pointing = false;
    this.empty = this.make('div', 'empty');
    this.empty.textContent = 'Nothing on the screen';
    root.addEventListener('pointerdown', (event) => this.onPointer(event));
    root.addEventListener('keydown', (event) => this.onKey(event));
    root.addEventListener('focusin', (event) => this.onFocus(event));
    this.titleBar.querySelector('.title-button').addEventListener('click', (event) => {
      // A click from the keyboard (a pointer tap was sent as a tap already).
      if (event.detail === 0 && this.state) {
        const width = this.state.screen.width;
        this.tapMiddle({ x: width - TITLE_BUTTON_WIDTH, y: 0, width: TITLE_BUTTON_WIDTH, height: TITLE_BAR_HEIGHT });
      }
    });
  }

  make(tag, className) {
    const element = document.createElement(tag);
    element.className = className;
    this.root.appendChild(element);
    return element;
  }

  setClock(text) {
    this.clock = text;
    setText(this.titleBar.querySelector('.clock'), text);
  }

  // ---- drawing

  render(state) {
    const active = document.activeElement;
    const hadFocus = active !== this.root && this.root.contains(active);
    this.state = state;
    const screen = state.screen ?? { width: 240, height: 320, windows: [] };
    setStyle(this.root, 'width', `${screen.width}px`);
    setStyle(this.root, 'height', `${screen.height}px`);
    this.root.parentElement?.style.setProperty('--w', `${screen.width}px`);
    this.root.parentElement?.style.setProperty('--h', `${screen.height}px`);
    this.root.dataset.program = state.program ?? '';
    this.root.dataset.version = String(state.version ?? '');
    const seen = new Set();
    const windows = screen.windows ?? [];
    // Front first in the snapshot. A message box stays above the window it blocks, and the
    // foreground window above the rest, even when a window brought itself forward since.
    const rank = (node, index) =>
      (node.kind === 'messagebox' ? 2 : 0) + (node.hwnd === screen.foreground ? 1 : 0) -
      index / (windows.length + 1);
    const order = windows.map((node, index) => [rank(node, index), node])
                         .sort((a, b) => a[0] - b[0]);
    order.forEach(([, node], z) => {
      const element = this.drawNode(node, { x: 0, y: 0 }, this.desktop, screen, seen);
      setStyle(element, 'zIndex', String(z + 1));
    });
    for (const [hwnd, element] of this.windows) {
      if (!seen.has(hwnd)) {
        element.remove();
        this.windows.delete(hwnd);
      }
    }
    this.empty.hidden = windows.length > 0;
    this.drawTitleBar(screen);
    this.drawMenuBar(screen);
    if (this.combo && (!this.combo.isConnected || !seen.has(Number(this.combo.dataset.hwnd)))) {
      this.closeDropdown();
    }
    // The control that had the keyboard went away with its window: the screen takes it back.
    if (hadFocus && !this.root.contains(document.activeElement)) this.root.focus({ preventScroll: true });
  }

  drawNode(node, origin, parent, screen, seen, live = true) {
    seen.add(node.hwnd);
    let element = this.windows.get(node.hwnd);
    if (!element) {
      element = document.createElement('div');
      this.windows.set(node.hwnd, element);
    }
    if (element.parentNode !== parent) parent.appendChild(element);
    const classes = ['w', `k-${node.kind}`];
    if (node.focused || node.hwnd === screen.focus) classes.push('focused');
    if (!node.enabled) classes.push('disabled');
    if (!node.visible) classes.push('hidden');
    if (node.kind === 'button' && (node.style & 0xf) === BS_DEFPUSHBUTTON) classes.push('default');
    if ((node.style & WS_BORDER) !== 0) classes.push('border');
    const className = classes.join(' ');
    if (element.className !== className) element.className = className;
    element.dataset.id = String(node.id);
    element.dataset.hwnd = String(node.hwnd);
    const r = node.rect;
    setStyle(element, 'left', `${r.x - origin.x}px`);
    setStyle(element, 'top', `${r.y - origin.y}px`);
    setStyle(element, 'width', `${r.width}px`);
    setStyle(element, 'height', `${r.height}px`);
    setStyle(element, 'font', fontCss(node.font));
    setStyle(element, 'color', node.colors ? cssColor(node.colors.text) : '');
    setStyle(element, 'backgroundColor', node.colors ? cssColor(node.colors.background) : '');

    this.drawContent(node, element, screen);
    this.drawPainted(node, element);
    // Controls a person uses are reachable with Tab while their window takes input.
    const takesInput = live && node.enabled && node.visible;
    if (KEYBOARD_KINDS.has(node.kind)) {
      const tabIndex = takesInput ? '0' : '-1';
      if (element.getAttribute('tabindex') !== tabIndex) element.setAttribute('tabindex', tabIndex);
      element.setAttribute('aria-disabled', String(!node.enabled));
    }

    for (const kid of node.children ?? []) {
      this.drawNode(kid, r, element, screen, seen, takesInput);
    }
    return element;
  }

  drawContent(node, element, screen) {
    const kind = node.kind;
    if (kind === 'static') {
      const type = node.style & SS_TYPEMASK;
      if (node.image) {
        this.drawImage(element, node.image.kind, node.image.id, node.rect);
        drop(element, 't');
      } else {
        drop(element, 'img');
        const span = child(element, 't');
        setText(span, (node.style & SS_NOPREFIX) ? node.text : withoutPrefix(node.text));
        setStyle(span, 'textAlign', type === SS_CENTER ? 'center' : type === SS_RIGHT ? 'right' : '');
        setStyle(span, 'backgroundColor', node.colors ? cssColor(node.colors.text_background) : '');
      }
    } else if (kind === 'button' || kind === 'checkbox' || kind === 'radio' || kind === 'groupbox') {
      if (kind === 'checkbox' || kind === 'radio') {
        const box = child(element, 'box');
        box.dataset.checked = String(node.checked ?? 0);
      }
      setText(child(element, 't'), withoutPrefix(node.text));
      if (kind === 'checkbox' || kind === 'radio') {
        element.setAttribute('role', kind);
        element.setAttribute('aria-checked', node.checked === 1 ? 'true' : node.checked === 2 ? 'mixed' : 'false');
      } else if (kind === 'button') {
        element.setAttribute('role', 'button');
      }
    } else if (kind === 'edit') {
      element.setAttribute('role', 'textbox');
      const span = child(element, 't');
      const align = node.style & 0x3;
      setStyle(span, 'textAlign', align === ES_CENTER ? 'center' : align === ES_RIGHT ? 'right' : '');
      element.classList.toggle('multiline', (node.style & ES_MULTILINE) !== 0);
      setText(child(span, 'v'), node.text);
      if (node.focused) child(span, 'caret');
      else drop(span, 'caret');
    } else if (kind === 'combobox') {
      const items = node.items ?? [];
      const shown = node.selection >= 0 && node.selection < items.length ? items[node.selection] : node.text;
      setText(child(element, 't'), shown ?? '');
      child(element, 'arrow');
      element.dataset.items = JSON.stringify(items);
      element.dataset.selection = String(node.selection ?? -1);
      element.setAttribute('role', 'combobox');
      element.setAttribute('aria-haspopup', 'listbox');
      element.setAttribute('aria-controls', this.dropdown.id);
      if (!element.hasAttribute('aria-expanded')) element.setAttribute('aria-expanded', 'false');
    } else if (kind === 'listbox') {
      element.setAttribute('role', 'listbox');
      element.dataset.selection = String(node.selection ?? -1);
      element.dataset.count = String((node.items ?? []).length);
      const list = child(element, 'items', 'ul');
      list.setAttribute('role', 'presentation');
      const items = node.items ?? [];
      while (list.children.length > items.length) list.lastChild.remove();
      items.forEach((item, index) => {
        let li = list.children[index];
        if (!li) {
          li = document.createElement('li');
          list.appendChild(li);
        }
        setText(li, item);
        li.setAttribute('role', 'option');
        li.setAttribute('aria-selected', String(index === node.selection));
        li.classList.toggle('selected', index === node.selection);
      });
    } else if (kind === 'dialog' || kind === 'messagebox') {
      if (kind === 'messagebox') {
        const caption = child(element, 'caption');
        setText(caption, node.text);
        const icon = MB_ICONS[node.icon & 0xf0];
        const iconChild = (node.children ?? []).find((c) => c.id === 20);
        if (icon && iconChild) {
          const img = child(element, 'mb-icon', 'img');
          const src = `icons/${icon}.svg`;
          if (img.getAttribute('src') !== src) img.setAttribute('src', src);
          img.alt = icon;
          setStyle(img, 'left', `${iconChild.rect.x - node.rect.x}px`);
          setStyle(img, 'top', `${iconChild.rect.y - node.rect.y}px`);
          setStyle(img, 'width', `${iconChild.rect.width}px`);
          setStyle(img, 'height', `${iconChild.rect.height}px`);
        } else {
          drop(element, 'mb-icon');
        }
        element.setAttribute('role', 'alertdialog');
        element.setAttribute('aria-label', node.text);
      }
      if (node.template_id) element.dataset.template = String(node.template_id);
    }
  }

  drawImage(element, kind, id, rect) {
    const img = child(element, 'img', 'img');
    img.alt = '';
    if (!id) {
      img.removeAttribute('src');
      return;
    }
    const src = this.image(kind, id, Math.max(rect.width, rect.height));
    if (img.getAttribute('src') !== src) img.setAttribute('src', src);
  }

  drawPainted(node, element) {
    const ops = node.painted ?? [];
    const key = JSON.stringify(ops);
    let layer = element.querySelector(':scope > .painted');
    if (ops.length === 0) {
      layer?.remove();
      return;
    }
    if (!layer) layer = child(element, 'painted', 'div');
    if (layer.dataset.key === key) return;
    layer.dataset.key = key;
    const fragment = document.createDocumentFragment();
    for (const op of ops) {
      const piece = document.createElement(op.kind === 'image' ? 'img' : 'div');
      piece.className = `op op-${op.kind}`;
      piece.style.left = `${op.rect.x - node.rect.x}px`;
      piece.style.top = `${op.rect.y - node.rect.y}px`;
      piece.style.width = `${op.rect.width}px`;
      piece.style.height = `${op.rect.height}px`;
      if (op.kind === 'fill') {
        piece.style.backgroundColor = cssColor(op.color);
      } else if (op.kind === 'text') {
        piece.style.color = cssColor(op.color);
        if (op.background !== undefined) piece.style.backgroundColor = cssColor(op.background);
        const font = fontCss(op.font);
        if (font) piece.style.font = font;
        const format = op.format ?? 0;
        piece.style.textAlign = format & DT_CENTER ? 'center' : format & DT_RIGHT ? 'right' : 'left';
        piece.style.justifyContent =
            format & DT_SINGLELINE && format & DT_VCENTER ? 'center'
            : format & DT_SINGLELINE && format & DT_BOTTOM ? 'flex-end' : 'flex-start';
        for (const line of op.lines?.length ? op.lines : [op.text]) {
          const row = document.createElement('span');
          row.textContent = line;
          piece.appendChild(row);
        }
      } else if (op.kind === 'image' && op.image) {
        piece.alt = '';
        piece.src = this.image(op.image.kind, op.image.id, op.rect.width);
      }
      fragment.appendChild(piece);
    }
    layer.replaceChildren(fragment);
  }

  drawTitleBar(screen) {
    const bar = screen.title_bar ?? { visible: false };
    const shown = bar.visible !== false && (screen.shell || (screen.windows ?? []).length > 0);
    this.titleBar.hidden = !shown;
    setText(this.titleBar.querySelector('.title'), bar.title ?? '');
    this.titleBar.querySelector('.start').hidden = bar.start_icon === false;
    setStyle(this.titleBar, 'height', `${TITLE_BAR_HEIGHT}px`);
    setStyle(this.menuBar, 'height', `${MENU_BAR_HEIGHT}px`);
    const button = this.titleBar.querySelector('.title-button');
    setStyle(button, 'width', `${TITLE_BUTTON_WIDTH}px`);
    button.hidden = !bar.button;
    setText(button, bar.button === 1 ? 'ok' : bar.button === 2 ? '×' : '');
    button.setAttribute('aria-label', bar.button === 1 ? 'OK' : 'Close');
  }

  softKeyRect(screen, index) {
    const keys = screen.menu_bar?.soft_keys ?? [];
    const top = screen.height - MENU_BAR_HEIGHT;
    const sip = screen.menu_bar?.sip_button ? SIP_BUTTON_WIDTH : 0;
    if (keys.length <= 2) {
      const sipLeft = Math.trunc((screen.width - sip) / 2);
      const sipRight = Math.trunc((screen.width + sip) / 2);
      return index === 0 ? { x: 0, y: top, width: sipLeft, height: MENU_BAR_HEIGHT }
                         : { x: sipRight, y: top, width: screen.width - sipRight, height: MENU_BAR_HEIGHT };
    }
    const width = Math.trunc(screen.width / keys.length);
    const right = index === keys.length - 1 ? screen.width : (index + 1) * width;
    return { x: index * width, y: top, width: right - index * width, height: MENU_BAR_HEIGHT };
  }

  openItemRect(screen, item) {
    const bar = screen.menu_bar;
    const count = bar.soft_keys[bar.open].items.length;
    const key = this.softKeyRect(screen, bar.open);
    const width = Math.min(MENU_WIDTH, screen.width);
    const left = key.x >= screen.width / 2 ? screen.width - width : 0;
    const top = screen.height - MENU_BAR_HEIGHT - count * MENU_ITEM_HEIGHT + item * MENU_ITEM_HEIGHT;
    return { x: left, y: top, width, height: MENU_ITEM_HEIGHT };
  }

  drawMenuBar(screen) {
    const bar = screen.menu_bar;
    const wasOpen = !this.popup.hidden;
    this.menuBar.hidden = !bar;
    this.popup.hidden = true;
    if (!bar) {
      this.menuBar.replaceChildren();
      return;
    }
    const keys = bar.soft_keys ?? [];
    const buttons = this.menuBar.querySelectorAll(':scope > button.soft-key');
    buttons.forEach((button, index) => { if (index >= keys.length) button.remove(); });
    keys.forEach((key, index) => {
      let button = this.menuBar.querySelectorAll(':scope > button.soft-key')[index];
      if (!button) {
        button = document.createElement('button');
        button.type = 'button';
        button.className = 'soft-key';
        button.addEventListener('click', (event) => {
          // A click from the keyboard (a pointer tap was sent as a tap already).
          if (event.detail === 0) this.tapMiddle(this.softKeyRect(this.state.screen, index));
        });
        this.menuBar.appendChild(button);
      }
      const r = this.softKeyRect(screen, index);
      setStyle(button, 'left', `${r.x}px`);
      setStyle(button, 'width', `${r.width}px`);
      setText(button, withoutPrefix(key.text));
      button.disabled = !!key.grayed;
      button.classList.toggle('open', bar.open === index);
      button.setAttribute('aria-haspopup', key.items ? 'menu' : 'false');
    });
    let sip = this.menuBar.querySelector(':scope > .sip');
    if (bar.sip_button && !sip) {
      sip = document.createElement('span');
      sip.className = 'sip';
      sip.setAttribute('aria-hidden', 'true');
      this.menuBar.appendChild(sip);
    } else if (!bar.sip_button && sip) {
      sip.remove();
    }
    const open = bar.open >= 0 ? keys[bar.open] : null;
    if (open?.items?.length) {
      const count = open.items.length;
      const key = this.softKeyRect(screen, bar.open);
      const width = Math.min(MENU_WIDTH, screen.width);
      const left = key.x >= screen.width / 2 ? screen.width - width : 0;
      this.popup.hidden = false;
      setStyle(this.popup, 'left', `${left}px`);
      setStyle(this.popup, 'top', `${screen.height - MENU_BAR_HEIGHT - count * MENU_ITEM_HEIGHT}px`);
      setStyle(this.popup, 'width', `${width}px`);
      const rows = this.popup.children;
      while (rows.length > count) rows[rows.length - 1].remove();
      open.items.forEach((item, index) => {
        let row = rows[index];
        if (!row) {
          row = document.createElement('button');
          row.type = 'button';
          row.setAttribute('role', 'menuitem');
          row.addEventListener('click', (event) => {
            // A click from the keyboard (a pointer tap was sent as a tap already).
            if (event.detail === 0) this.tapMiddle(this.openItemRect(this.state.screen, index));
          });
          this.popup.appendChild(row);
        }
        setText(row, item.separator ? '' : withoutPrefix(item.text));
        row.className = `menu-item${item.separator ? ' separator' : ''}${item.checked ? ' checked' : ''}`;
        row.disabled = !!item.grayed || !!item.separator;
      });
      // A menu opened from a focused soft key: the keyboard goes on into it.
      if (!wasOpen && document.activeElement?.classList.contains('soft-key') && this.root.contains(document.activeElement)) {
        [...rows].find((row) => !row.disabled)?.focus({ preventScroll: true });
      }
    } else {
      this.popup.replaceChildren();
    }
  }

  // ---- input

  // The screen pixel under a pointer event.
  pixel(event) {
    const box = this.root.getBoundingClientRect();
    const screen = this.state?.screen ?? { width: 240, height: 320 };
    const x = Math.floor((event.clientX - box.left) * screen.width / box.width);
    const y = Math.floor((event.clientY - box.top) * screen.height / box.height);
    return { x: Math.min(Math.max(x, 0), screen.width - 1), y: Math.min(Math.max(y, 0), screen.height - 1) };
  }

  tapMiddle(rect) {
    this.send({ kind: 'tap', x: rect.x + Math.floor(rect.width / 2), y: rect.y + Math.floor(rect.height / 2) });
  }

  // The screen's element of the control an event is about, if it is one the keyboard reaches.
  control(target) {
    const element = target instanceof Element ? target.closest('.w') : null;
    return element && this.root.contains(element) && element.getAttribute('tabindex') === '0' ? element : null;
  }

  onPointer(event) {
    if (event.button !== 0 || !this.state) return;
    const option = event.target.closest('.dropdown li');
    if (option) {
      event.preventDefault();
      this.pick(Number(option.dataset.index));
      return;
    }
    // Soft keys and menu items are buttons: the tap goes to the device, their focus stays.
    const button = event.target.closest('button');
    this.pointing = true;
    (button ?? this.control(event.target) ?? this.root).focus({ preventScroll: true });
    this.pointing = false;
    event.preventDefault();
    const combo = event.target.closest('.k-combobox');
    const reopen = combo && combo !== this.combo && !combo.classList.contains('disabled');
    this.closeDropdown();
    if (reopen) this.openDropdown(combo);
    const { x, y } = this.pixel(event);
    this.send({ kind: 'tap', x, y });
  }

  // A control reached with Tab takes the device's focus as a tap would (edits and combo boxes
  // only: a tap presses a button and picks in a list box).
  onFocus(event) {
    if (this.pointing || !this.state) return;
    const element = this.control(event.target);
    if (!element || !(element.classList.contains('k-edit') || element.classList.contains('k-combobox'))) return;
    if (element.classList.contains('focused')) return;
    this.send({ kind: 'click', id: Number(element.dataset.id) });
  }

  openDropdown(combo) {
    const items = JSON.parse(combo.dataset.items || '[]');
    if (items.length === 0) return;
    const box = combo.getBoundingClientRect();
    const root = this.root.getBoundingClientRect();
    const scale = root.width / this.state.screen.width;
    this.dropdown.replaceChildren(...items.map((text, index) => {
      const li = document.createElement('li');
      li.textContent = text;
      li.dataset.index = String(index);
      li.id = `${this.dropdown.id}-${index}`;
      li.setAttribute('role', 'option');
      return li;
    }));
    this.combo = combo;
    combo.setAttribute('aria-expanded', 'true');
    this.dropdown.style.left = `${(box.left - root.left) / scale}px`;
    this.dropdown.style.width = `${box.width / scale}px`;
    this.dropdown.hidden = false;
    // Below the box, or above it when the list would run off the screen.
    const below = (box.bottom - root.top) / scale;
    const height = this.dropdown.offsetHeight;
    const above = (box.top - root.top) / scale - height;
    this.dropdown.style.top = `${below + height > this.state.screen.height && above >= 0 ? above : below}px`;
    const selection = Number(combo.dataset.selection);
    this.setActive(selection >= 0 && selection < items.length ? selection : 0);
  }

  closeDropdown() {
    this.dropdown.hidden = true;
    this.dropdown.replaceChildren();
    if (this.combo) {
      this.combo.setAttribute('aria-expanded', 'false');
      this.combo.removeAttribute('aria-activedescendant');
    }
    this.combo = null;
    this.active = -1;
  }

  setActive(index) {
    const options = this.dropdown.children;
    if (options.length === 0) return;
    this.active = Math.min(Math.max(index, 0), options.length - 1);
    [...options].forEach((li, i) => {
      li.classList.toggle('active', i === this.active);
      li.setAttribute('aria-selected', String(i === this.active));
    });
    options[this.active].scrollIntoView({ block: 'nearest' });
    this.combo?.setAttribute('aria-activedescendant', options[this.active].id);
  }

  pick(item) {
    const combo = this.combo;
    this.closeDropdown();
    if (combo) this.send({ kind: 'pick', id: Number(combo.dataset.id), item });
  }

  // Keys while a combo box's list is open; true when the key was the list's.
  onListKey(event) {
    const count = this.dropdown.children.length;
    const moves = { ArrowDown: this.active + 1, ArrowUp: this.active - 1, Home: 0, End: count - 1,
                    PageDown: this.active + 5, PageUp: this.active - 5 };
    if (event.key === 'Escape' || (event.key === 'ArrowUp' && event.altKey)) {
      this.closeDropdown();
    } else if (event.key in moves) {
      this.setActive(moves[event.key]);
    } else if (event.key === 'Enter' || event.key === ' ') {
      this.pick(this.active);
    } else {
      // Tab and the rest leave the list closed and go on as usual.
      this.closeDropdown();
      return false;
    }
    return true;
  }

  // Keys on a control reached with Tab; true when the key was the control's.
  onControlKey(event, element) {
    const key = event.key;
    if (element.classList.contains('k-combobox')) {
      if (key === 'Enter' || key === ' ' || key === 'F4' || key === 'ArrowDown' || key === 'ArrowUp') {
        this.openDropdown(element);
        return true;
      }
    } else if (element.classList.contains('k-listbox')) {
      const count = Number(element.dataset.count);
      const selection = Number(element.dataset.selection);
      const to = { ArrowDown: selection + 1, ArrowUp: selection - 1, Home: 0, End: count - 1 }[key];
      if (to !== undefined) {
        const item = Math.min(Math.max(to, 0), count - 1);
        if (count > 0 && item !== selection) this.send({ kind: 'pick', id: Number(element.dataset.id), item });
        return true;
      }
    } else if (!element.classList.contains('k-edit') && (key === 'Enter' || key === ' ')) {
      this.send({ kind: 'click', id: Number(element.dataset.id) });
      return true;
    }
    return false;
  }

  onKey(event) {
    if (event.ctrlKey || event.metaKey) return;
    if (this.combo && this.onListKey(event)) {
      event.preventDefault();
      return;
    }
    // Alt+Down opens a combo box's list; other Alt keys are the browser's.
    if (event.altKey && event.key !== 'ArrowDown') return;
    const element = this.control(event.target);
    if (element && this.onControlKey(event, element)) {
      event.preventDefault();
      return;
    }
    if (event.altKey) return;
    // Soft keys, menu items and the title bar's button are buttons of the page. Enter and Space
    // press them here rather than by the browser's own activation, which not every browser gives
    // a key that did not come from a keyboard (a test's, an assistive tool's).
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      if (!event.repeat && !event.target.disabled) event.target.click();
      return;
    }
    const keys = { Enter: 'enter', Escape: 'escape', Backspace: 'backspace' };
    if (keys[event.key]) {
      event.preventDefault();
      this.send({ kind: 'key', key: keys[event.key] });
    } else if (event.key.length === 1) {
      event.preventDefault();
      this.send({ kind: 'type', text: event.key });
    }
  }
}
