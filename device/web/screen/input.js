// Input from the page to the device: taps, keys, the keyboard's walk through the controls, and
// the drop-down list of a combo box, which the page opens itself over the screen.

export class Input {
  // `send(input)` posts to /api/input; `state()` is the snapshot on the screen.
  constructor(root, dropdown, { send, state }) {
    this.root = root;
    this.dropdown = dropdown;
    this.send = send;
    this.state = state;
    this.combo = null;   // the combo box element whose list is open
    this.active = -1;    // the list's item the keyboard is on
    this.pointing = false;
    root.addEventListener('pointerdown', (event) => this.onPointer(event));
    root.addEventListener('keydown', (event) => this.onKey(event));
    root.addEventListener('focusin', (event) => this.onFocus(event));
  }

  // After a snapshot is drawn: an open list goes with its combo box.
  drawn(seen) {
    if (this.combo && (!this.combo.isConnected || !seen.has(Number(this.combo.dataset.hwnd)))) {
      this.closeDropdown();
    }
  }

  // The screen pixel under a pointer event.
  pixel(event) {
    const box = this.root.getBoundingClientRect();
    const screen = this.state()?.screen ?? { width: 240, height: 320 };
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
    if (event.button !== 0 || !this.state()) return;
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
    if (this.pointing || !this.state()) return;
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
    const screen = this.state().screen;
    const scale = root.width / screen.width;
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
    this.dropdown.style.top = `${below + height > screen.height && above >= 0 ? above : below}px`;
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
