// The driver's script inside pages. It runs in our isolated world of a frame, which page
// scripts can neither see nor change. The file is one function: the driver calls it with
// the name of an entry (find, actOnHeld, heldElement, at the end) and that entry's
// arguments, and the build embeds it as it stands.
async function pageScript(entry, ...args) {
  // Text, rendering, roles and names.

  const norm = s => String(s == null ? '' : s).replace(/\s+/g, ' ').trim();
  const matches = (actual, wanted, exact) => {
    const a = norm(actual), w = norm(wanted);
    return exact ? a === w : a.toLowerCase().includes(w.toLowerCase());
  };
  const styleOf = e => e.ownerDocument.defaultView.getComputedStyle(e);
  const SKIPPED = new Set(['script', 'style', 'noscript', 'template', 'head', 'title', 'meta', 'link']);
  const rendered = e => {
    if (!e.isConnected || SKIPPED.has(e.localName)) return false;
    for (let a = e; a; a = a.parentElement)
      if (a.getAttribute('aria-hidden') === 'true') return false;
    if (e.checkVisibility) return e.checkVisibility({ visibilityProperty: true });
    for (let a = e; a; a = a.parentElement)
      if (styleOf(a).display === 'none') return false;
    return styleOf(e).visibility !== 'hidden';
  };
  const visible = e => {
    if (!rendered(e)) return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  const inputType = e => (e.getAttribute('type') || 'text').toLowerCase();
  const BUTTON_INPUTS = ['button', 'submit', 'reset', 'image'];
  const TEXT_INPUTS = ['text', 'email', 'tel', 'url', 'search', 'password', 'number'];
  const cellRoleFromSibling = s => {
    if (!s) return null;
    if (s.localName === 'th') return 'columnheader';
    if (s.localName === 'td') return 'rowheader';
    return null;
  };
  const headerRole = th => {
    const scope = (th.getAttribute('scope') || '').toLowerCase();
    if (scope === 'row' || scope === 'rowgroup') return 'rowheader';
    if (scope === 'col' || scope === 'colgroup') return 'columnheader';
    const section = th.parentElement && th.parentElement.parentElement;
    if (section && section.localName === 'thead') return 'columnheader';
    // As browsers do: a header between data cells heads its row, among header cells its column.
    return cellRoleFromSibling(th.previousElementSibling) || cellRoleFromSibling(th.nextElementSibling) || 'columnheader';
  };
  const implicitRole = e => {
    switch (e.localName) {
      case 'a': case 'area': return e.hasAttribute('href') ? 'link' : null;
      case 'button': case 'summary': return 'button';
      case 'input': {
        const t = inputType(e);
        if (BUTTON_INPUTS.includes(t)) return 'button';
        if (t === 'checkbox') return 'checkbox';
        if (t === 'radio') return 'radio';
        if (TEXT_INPUTS.includes(t)) return 'textbox';
        return null;
      }
      case 'textarea': return 'textbox';
      case 'li': {
        const p = e.parentElement;
        return p && ['ul', 'ol', 'menu'].includes(p.localName) ? 'listitem' : null;
      }
      case 'th': return headerRole(e);
      case 'h1': case 'h2': case 'h3': case 'h4': case 'h5': case 'h6': return 'heading';
    }
    return null;
  };
  const roleOf = e => {
    const explicit = norm(e.getAttribute('role')).split(' ')[0];
    return explicit || implicitRole(e);
  };
  const NAMED_FROM_CONTENT = new Set(['button', 'link', 'checkbox', 'radio', 'rowheader', 'columnheader',
                                      'heading', 'cell', 'menuitem', 'tab', 'option', 'switch', 'treeitem']);
  const BLOCKISH = new Set(['block', 'flex', 'grid', 'list-item', 'table', 'table-row', 'table-cell', 'flow-root']);
  const hiddenChild = n => {
    if (SKIPPED.has(n.localName) || n.getAttribute('aria-hidden') === 'true') return true;
    const s = styleOf(n);
    return s.display === 'none' || s.visibility === 'hidden';
  };

  // Reads texts and accessible names, remembering each element's so that a query over
  // nested elements reads every text once. A reader serves one look at the page only:
  // texts change between looks.
  const textReader = () => {
    const caches = { text: new Map(), name: new Map() };
    // The text a user reads in the element: hidden parts left out, block elements set
    // apart by a space. For matching by text (forName false) that is its text nodes and
    // the values of input buttons, and nothing a user does not read as text: an icon's
    // alt text beside a name must not change the name. An accessible name (forName true)
    // takes alt texts, all button values and aria-labels of the content too, as browsers do.
    const contentText = (e, forName) => {
      const cache = forName ? caches.name : caches.text;
      if (cache.has(e)) return cache.get(e);
      let out = '';
      if (e.localName === 'input') {
        const t = inputType(e);
        if (!forName) out = t === 'button' || t === 'submit' ? e.value || '' : '';
        else if (t === 'image') out = e.getAttribute('alt') || '';
        else if (BUTTON_INPUTS.includes(t)) out = e.value || '';
      } else if (e.localName === 'img' || e.localName === 'area') {
        out = forName ? e.getAttribute('alt') || '' : '';
      } else {
        for (const n of e.childNodes) {
          if (n.nodeType === 3) out += n.data;
          else if (n.nodeType === 1) {
            if (hiddenChild(n)) continue;
            if (n.localName === 'br') { out += ' '; continue; }
            const block = BLOCKISH.has(styleOf(n).display);
            const inner = forName && n.getAttribute('aria-label') ? n.getAttribute('aria-label') : contentText(n, forName);
            out += block || n.localName === 'img' || n.localName === 'input' ? ' ' + inner + ' ' : inner;
          }
        }
      }
      cache.set(e, out);
      return out;
    };
    const textOf = e => contentText(e, false);
    const nameFromContent = e => contentText(e, true);
    const byIds = (e, ids) => norm(ids).split(' ').map(id => e.ownerDocument.getElementById(id)).filter(Boolean);
    const nameOf = (e, role) => {
      const labelledBy = e.getAttribute('aria-labelledby');
      if (labelledBy) {
        const t = norm(byIds(e, labelledBy).map(nameFromContent).join(' '));
        if (t) return t;
      }
      const label = norm(e.getAttribute('aria-label'));
      if (label) return label;
      const tag = e.localName;
      if (tag === 'input') {
        const t = inputType(e);
        if (['button', 'submit', 'reset'].includes(t) && norm(e.value)) return norm(e.value);
        if (t === 'image') {
          const alt = norm(e.getAttribute('alt')) || norm(e.value);
          if (alt) return alt;
        }
      }
      if (['input', 'textarea', 'select', 'button', 'meter', 'output', 'progress'].includes(tag) && e.labels && e.labels.length) {
        const t = norm([...e.labels].map(nameFromContent).join(' '));
        if (t) return t;
      }
      if (tag === 'img' || tag === 'area') {
        const alt = norm(e.getAttribute('alt'));
        if (alt) return alt;
      }
      if (NAMED_FROM_CONTENT.has(role)) {
        const t = norm(nameFromContent(e));
        if (t) return t;
      }
      const title = norm(e.getAttribute('title'));
      if (title) return title;
      if (tag === 'input' || tag === 'textarea') return norm(e.getAttribute('placeholder'));
      return '';
    };
    return { textOf, nameOf };
  };

  // Queries.

  const inDocumentOrder = list => {
    const unique = [...new Set(list)];
    unique.sort((a, b) => a === b ? 0 : (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    return unique;
  };
  const descendants = scope => [...scope.querySelectorAll('*')];
  const rejected = (selector, e) => 'error: the browser rejects the selector "' + selector + '" (' + e.message + ')';

  // The steps of one document from root: the single element they lead to, or the number
  // of matches when that is not one, or "error: ..." for a selector the browser rejects.
  const query = (root, steps, texts) => {
    let current = [root];
    for (const step of steps) {
      let next = [];
      if (step.k === 'css') {
        try {
          for (const scope of current) next.push(...scope.querySelectorAll(step.v));
        } catch (e) {
          return rejected(step.v, e);
        }
        if (current.length > 1) next = inDocumentOrder(next);
      } else if (step.k === 'role') {
        for (const scope of current)
          for (const e of descendants(scope))
            if (roleOf(e) === step.role && rendered(e) && (!step.v || matches(texts.nameOf(e, step.role), step.v, step.exact)))
              next.push(e);
        if (current.length > 1) next = inDocumentOrder(next);
      } else if (step.k === 'text') {
        const hit = e => !SKIPPED.has(e.localName) && matches(texts.textOf(e), step.v, step.exact);
        for (const scope of current)
          for (const e of descendants(scope))
            // The innermost element that holds the text, not each of its ancestors too.
            if (hit(e) && rendered(e) && ![...e.children].some(hit)) next.push(e);
        if (current.length > 1) next = inDocumentOrder(next);
      } else if (step.k === 'title') {
        for (const scope of current)
          for (const e of descendants(scope))
            if (e.hasAttribute('title') && matches(e.getAttribute('title'), step.v, step.exact) && rendered(e))
              next.push(e);
        if (current.length > 1) next = inDocumentOrder(next);
      } else if (step.k === 'has') {
        next = current.filter(e => e.nodeType === 1 && matches(texts.textOf(e), step.v, false));
      } else if (step.k === 'closest') {
        try {
          for (const e of current) { const c = e.nodeType === 1 ? e.closest(step.v) : null; if (c) next.push(c); }
        } catch (e) {
          return rejected(step.v, e);
        }
        next = inDocumentOrder(next);
      } else if (step.k === 'first') {
        next = current.slice(0, 1);
      } else if (step.k === 'nth') {
        next = current.slice(step.i, step.i + 1);
      }
      current = next;
    }
    if (current.length === 1 && current[0].nodeType === 1) return current[0];
    return current.length;
  };

  // Checks on the element before an action.

  // A document that is still being parsed may not have run its scripts yet: a click
  // there finds no handler and does nothing, a value typed may be reset. Its elements
  // are ready once its DOMContentLoaded handlers have run.
  const parsed = d => {
    if (d.readyState === 'loading') return false;
    const entry = d.defaultView && d.defaultView.performance.getEntriesByType('navigation')[0];
    return !entry || d.readyState === 'complete' || entry.domContentLoadedEventEnd > 0;
  };

  // The next animation frame that moves the document's time on (a busy page may run a
  // frame at the time of the last one): true, or false when none comes within frameMs.
  const nextFrame = (e, frameMs) => new Promise(done => {
    const view = e.ownerDocument.defaultView;
    const timeline = e.ownerDocument.timeline;
    const timeBefore = timeline ? timeline.currentTime : null;
    // Our own timer, not the frame's: a frame whose document goes away runs no more timers.
    const timer = setTimeout(() => done(false), frameMs);
    const frame = () => {
      if (timeline && timeline.currentTime === timeBefore) return view.requestAnimationFrame(frame);
      clearTimeout(timer);
      done(true);
    };
    view.requestAnimationFrame(frame);
  });

  const sameBox = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
  const animated = e => {
    for (let a = e; a; a = a.parentElement)
      if (a.getAnimations && a.getAnimations().some(m => m.playState === 'running')) return true;
    return false;
  };

  // Whether a click on e would land on e now: scrolled into view, the same box over the
  // next frame, and e (or its label) the element at the box's centre. Stable means the
  // same box before and after that frame: a box that moves or an element that is
  // replaced shows as "not stable", and the action tries again. An element that a
  // running animation may move (its own, or one around it) needs the same box over one
  // frame more: an animation that turns round shows one box in two frames either side
  // of its turn. Where no frame comes within frameMs (a busy or hidden page),
  // animations have not advanced either, so such an element counts as not stable instead.
  const clickable = async (e, frameMs) => {
    if (e.scrollIntoViewIfNeeded) e.scrollIntoViewIfNeeded(true);
    else e.scrollIntoView({ block: 'center', inline: 'center' });
    const before = e.getBoundingClientRect();
    let framed = await nextFrame(e, frameMs);
    let box = e.getBoundingClientRect();
    if (!sameBox(box, before)) return { state: 'not stable' };
    if (animated(e)) {
      if (!framed) return { state: 'not stable' };
      const last = box;
      framed = await nextFrame(e, frameMs);
      box = e.getBoundingClientRect();
      if (!framed || !sameBox(box, last)) return { state: 'not stable' };
    }
    if (box.width <= 0 || box.height <= 0) return { state: 'not visible' };
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    const hit = e.ownerDocument.elementFromPoint(x, y);
    const receives = hit && (hit === e || e.contains(hit) || (hit.control && hit.control === e) ||
                             (e.labels && [...e.labels].some(l => l === hit || l.contains(hit))));
    if (!receives) {
      const what = hit ? '<' + hit.localName + (hit.id ? ' id="' + hit.id + '"' : '') + '>' : 'nothing';
      return { state: 'covered by ' + what };
    }
    return { state: 'ok', x, y };
  };

  // Prepares a field for typing: focused, its whole content selected.
  const fillable = (e, action, value) => {
    const win = e.ownerDocument.defaultView;
    const tag = e.localName;
    const editableInput = tag === 'input' && !['checkbox', 'radio', 'file', 'submit', 'reset', 'button', 'image', 'hidden'].includes(inputType(e));
    if (!(editableInput || tag === 'textarea' || e.isContentEditable)) return { state: 'not an editable field', fatal: true };
    if (e.readOnly) return { state: 'read-only' };
    // value of "fill": {length} of the text in UTF-16 units (never the text itself).
    if (action === 'fill' && value && 'maxLength' in e && e.maxLength >= 0 && value.length > e.maxLength)
      return { state: 'the value is longer than the field\'s maxlength ' + e.maxLength, fatal: true, maxlength: e.maxLength };
    if (action === 'set-value') {
      e.value = value;
      e.dispatchEvent(new win.Event('input', { bubbles: true, composed: true }));
      e.dispatchEvent(new win.Event('change', { bubbles: true }));
      return { state: 'ok' };
    }
    e.focus();
    if (e.isContentEditable && tag !== 'input' && tag !== 'textarea') {
      const range = e.ownerDocument.createRange();
      range.selectNodeContents(e);
      const selection = win.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    } else {
      try { e.select(); } catch (_) { return { state: 'ok', direct: true }; }
      // Types without a text selection (date, colour, ...) take their value directly.
      if (tag === 'input' && ['date', 'time', 'datetime-local', 'month', 'week', 'color', 'range'].includes(inputType(e)))
        return { state: 'ok', direct: true };
    }
    if (action === 'clear') {
      e.ownerDocument.execCommand('delete');
      if (('value' in e) && e.value !== '') {
        e.value = '';
        e.dispatchEvent(new win.Event('input', { bubbles: true, composed: true }));
      }
    }
    return { state: 'ok' };
  };

  // Whether the action can go ahead on e: {state: 'ok', ...} or {state: what was seen},
  // with fatal: true when waiting cannot help. Actions: "visible", "click", "check",
  // "uncheck", "fill", "clear", "set-value" (value: the text), "read" and "visible-text".
  const act = async (e, action, value, limits) => {
    if (!e.isConnected) return { state: 'not attached' };
    if (action === 'read') {
      return { state: 'ok', text: e.textContent || '', value: 'value' in e ? String(e.value) : '',
               checked: !!e.checked || e.getAttribute('aria-checked') === 'true', visible: visible(e) };
    }
    if (action === 'visible-text') {
      if (!parsed(e.ownerDocument)) return { state: 'the page is still loading' };
      return { state: 'ok', text: e.innerText || '' };
    }
    if (!visible(e)) return { state: 'not visible' };
    if (action === 'visible') return { state: 'ok' };
    if (!parsed(e.ownerDocument)) return { state: 'the page is still loading' };
    const disabled = e.matches(':disabled') || !!e.closest('[aria-disabled="true"]');
    if (action === 'fill' || action === 'clear' || action === 'set-value') {
      if (disabled) return { state: 'not enabled' };
      return fillable(e, action, value);
    }
    // click, check and uncheck
    if (action === 'check' || action === 'uncheck') {
      const role = roleOf(e);
      if (action === 'uncheck' && role !== 'checkbox') return { state: 'not a checkbox', fatal: true };
      if (role !== 'checkbox' && role !== 'radio') return { state: 'not a checkbox or radio button', fatal: true };
      const ticked = ('checked' in e && e.type !== undefined) ? e.checked : e.getAttribute('aria-checked') === 'true';
      if (ticked === (action === 'check')) return { state: 'ok', done: true };
    }
    if (disabled) return { state: 'not enabled' };
    return clickable(e, limits.frame);
  };

  // Waiting inside the page.

  // Resolves at the first change of the documents after which another look may find
  // more (a mutation, a document left, or one whose DOMContentLoaded handlers have run),
  // or after ms.
  const changeOf = (documents, ms) => new Promise(done => {
    const views = documents.map(d => d.defaultView).filter(Boolean);
    let timer = 0;
    const observer = new MutationObserver(() => finish());
    // After the handlers of DOMContentLoaded, which a page may use to set up its own.
    const afterLoaded = () => setTimeout(finish, 0);
    const finish = () => {
      observer.disconnect();
      clearTimeout(timer);
      for (const v of views) v.removeEventListener('pagehide', finish, true);
      for (const d of documents) d.removeEventListener('DOMContentLoaded', afterLoaded);
      done();
    };
    for (const d of documents)
      observer.observe(d, { subtree: true, childList: true, attributes: true, characterData: true });
    for (const v of views) v.addEventListener('pagehide', finish, true);
    for (const d of documents) d.addEventListener('DOMContentLoaded', afterLoaded);
    timer = setTimeout(finish, ms);
  });
  const pause = ms => new Promise(done => setTimeout(done, ms));

  // One look down the chain: frames whose documents this world reaches (same process)
  // are entered directly; at one it cannot reach, it stops and holds the frame element.
  // The element found last is held too, for a follow-up call on it. The outcome, and the
  // documents it looked at.
  const look = async (segments, action, value, limits) => {
    const documents = [];
    const texts = textReader();
    let root = document, x = 0, y = 0;
    for (let i = 0; i < segments.length; ++i) {
      documents.push(root);
      const found = query(root, segments[i], texts);
      if (typeof found === 'string') return { outcome: { error: found }, documents };
      if (typeof found === 'number') return { outcome: { segment: i, count: found, x, y }, documents };
      globalThis.tavroHeld = found;
      if (i === segments.length - 1) {
        if (action == null) return { outcome: { segment: i, count: 1, x, y }, documents };
        return { outcome: { segment: i, count: 1, x, y, check: await act(found, action, value, limits) }, documents };
      }
      const offset = frameOffset(found);
      x += offset.x;
      y += offset.y;
      const inner = found.contentDocument;
      if (!inner) return { outcome: { segment: i, count: 1, x, y, hop: true }, documents };
      root = inner;
    }
    return { outcome: { segment: 0, count: 0, x, y }, documents };
  };

  // Where a frame element's document begins in the viewport of the frame element's own.
  const frameOffset = f => {
    const r = f.getBoundingClientRect();
    const s = f.ownerDocument.defaultView.getComputedStyle(f);
    return { x: r.left + f.clientLeft + parseFloat(s.paddingLeft || '0'),
             y: r.top + f.clientTop + parseFloat(s.paddingTop || '0') };
  };

  // An outcome that another look may change: nothing found, or an element not ready yet.
  const waitable = o => !o.error && !o.hop &&
    (o.count === 0 || (o.check && o.check.state !== 'ok' && !o.check.fatal));

  // Entries.

  // Finds the element down the segments (the steps of each document in turn) and, when
  // action is not null, checks whether it can go ahead on it. While the element is not
  // there or not ready, it looks again after each change of the documents, at most once
  // per limits.recheck ms (a page that changes on every frame keeps its time), for up to
  // limits.wait ms. Returns
  //   {error: "error: ..."} for a selector the browser rejects;
  //   {segment, count, x, y}: segment where it stopped, the number of matches there, and
  //     where that segment's document lies in this frame's viewport;
  //   ... with hop: true when that match is a frame element whose document lies beyond
  //     this world's reach (x, y then where its document begins);
  //   ... with check: the outcome of act for the single match of the last segment (the
  //     click point in its document's coordinates).
  const find = async (segments, action, value, limits) => {
    const until = performance.now() + limits.wait;
    let lookedAt = performance.now();
    let { outcome, documents } = await look(segments, action, value, limits);
    while (waitable(outcome) && performance.now() < until) {
      await changeOf(documents, until - performance.now());
      const due = Math.min(lookedAt + limits.recheck, until);
      if (performance.now() < due) await pause(due - performance.now());
      lookedAt = performance.now();
      ({ outcome, documents } = await look(segments, action, value, limits));
    }
    return outcome;
  };

  // The check of find again, on the element it held last.
  const actOnHeld = async (action, value, limits) => {
    const e = globalThis.tavroHeld;
    return e ? act(e, action, value, limits) : { state: 'not attached' };
  };

  // The element find held last, for the driver to take as a remote object.
  const heldElement = () => globalThis.tavroHeld;

  return { find, actOnHeld, heldElement }[entry](...args);
}
