// The windows of a snapshot drawn as elements: each window keeps its element from one snapshot
// to the next, so nothing flickers. A control's element carries what input needs of it (id,
// handle, items, selection) in data attributes.
import { boldStroke, child, cssColor, drop, fontCss, setLines, setStyle, setText, textAlign, withoutPrefix } from './dom.js';

// Controls the keyboard reaches: Enter or Space presses a button or a Start screen shortcut, a
// combo box opens its list, arrow keys move through a list box, and typing goes into an edit
// control.
const KEYBOARD_KINDS = new Set(['button', 'checkbox', 'radio', 'edit', 'combobox', 'listbox', 'shortcut']);

export class WindowsView {
  // `image(kind, id, size, module)` gives a resource's URL; `listId` is the element id of the
  // combo boxes' drop-down list.
  constructor(desktop, { image, listId }) {
    this.desktop = desktop;
    this.image = image;
    this.listId = listId;
    this.elements = new Map();  // hwnd -> element
  }

  // Draws the screen's windows, front on top; the handles of the windows drawn.
  render(screen) {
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
    for (const [hwnd, element] of this.elements) {
      if (!seen.has(hwnd)) {
        element.remove();
        this.elements.delete(hwnd);
      }
    }
    return seen;
  }

  drawNode(node, origin, parent, screen, seen, live = true) {
    seen.add(node.hwnd);
    let element = this.elements.get(node.hwnd);
    if (!element) {
      element = document.createElement('div');
      this.elements.set(node.hwnd, element);
    }
    if (element.parentNode !== parent) parent.appendChild(element);
    const classes = ['w', `k-${node.kind}`];
    if (node.focused || node.hwnd === screen.focus) classes.push('focused');
    if (!node.enabled) classes.push('disabled');
    if (!node.visible) classes.push('hidden');
    if (node.default_button) classes.push('default');
    if (node.border) classes.push('border');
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
    setStyle(element, 'webkitTextStroke', boldStroke(node.font));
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
      if (node.image) {
        this.drawImage(element, node.image.kind, node.image.id, node.rect);
        drop(element, 't');
      } else {
        drop(element, 'img');
        const span = child(element, 't');
        if (node.lines?.length) {
          // The lines as the platform broke them: the same face breaks them the same way, and
          // drawing them as given keeps it so whatever the page's own rules for breaking are.
          span.classList.add('lines');
          setLines(span, node.lines);
        } else {
          span.classList.remove('lines');
          delete span.dataset.lines;
          setText(span, node.no_prefix ? node.text : withoutPrefix(node.text));
        }
        span.dataset.align = node.align ?? 'left';
        setStyle(span, 'textAlign', textAlign(node.align));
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
      setStyle(span, 'textAlign', textAlign(node.align));
      element.classList.toggle('multiline', !!node.multiline);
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
      element.setAttribute('aria-controls', this.listId);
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
    } else if (kind === 'shortcut') {
      // A program on the Start screen: its own icon (from its file) over its name.
      element.setAttribute('role', 'button');
      element.setAttribute('aria-label', node.text);
      if (node.image) {
        this.drawImage(element, node.image.kind, node.image.id, node.image, node.image.module);
      } else {
        drop(element, 'img');
      }
      setText(child(element, 't'), node.text);
    } else if (kind === 'dialog' || kind === 'messagebox') {
      if (kind === 'messagebox') {
        // Its caption is the title bar's, as the shell shows a message box's: not on the box too.
        const icon = node.icon;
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

  drawImage(element, kind, id, rect, module) {
    const img = child(element, 'img', 'img');
    img.alt = '';
    if (!id) {
      img.removeAttribute('src');
      return;
    }
    const src = this.image(kind, id, Math.max(rect.width, rect.height), module);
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
        if (font) piece.style.webkitTextStroke = boldStroke(op.font);
        piece.style.textAlign = op.align ?? 'left';
        piece.style.justifyContent = { middle: 'center', bottom: 'flex-end' }[op.valign] ?? 'flex-start';
        for (const line of op.lines?.length ? op.lines : [op.text]) {
          const row = document.createElement('span');
          row.className = 'line';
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
}
