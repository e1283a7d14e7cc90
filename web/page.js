// The page: the game's transcript, the command field, and the browser's
// storage around the engine (engine.cpp). Emscripten puts this after its glue
// in the one script, so HEAPU8 and Module are at hand.
'use strict';

(function () {
  const output = document.getElementById('output');
  const field = document.getElementById('command');
  const status = document.getElementById('status');
  const backToDemo = document.getElementById('back-to-demo');
  const params = new URLSearchParams(location.search);

  // ---- Bytes: the game's are Latin-1, one character per byte ----------------

  function toText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }
  function toBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      bytes[i] = c < 256 ? c : 63;  // '?' for what Latin-1 cannot hold
    }
    return bytes;
  }
  const toBase64 = (bytes) => btoa(toText(bytes));
  const fromBase64 = (text) => toBytes(atob(text));

  // Calls an engine function with bytes copied into its memory: each array
  // becomes two arguments, its address and its length (0 and 0 for null).
  // (No destructuring here: emscripten 3.1.6's optimizer mangles it.)
  function withBytes(list, call) {
    const args = [];
    for (const bytes of list) {
      if (bytes === null) {
        args.push(0, 0);
        continue;
      }
      const p = Module._malloc(bytes.length || 1);
      HEAPU8.set(bytes, p);
      args.push(p, bytes.length);
    }
    try {
      return call.apply(null, args);
    } finally {
      for (let i = 0; i < args.length; i += 2) if (args[i]) Module._free(args[i]);
    }
  }
  const result = () => HEAPU8.slice(Module._web_result(), Module._web_result() + Module._web_result_size());

  // ---- Storage: one message when the browser keeps nothing ------------------

  // A message that stands while its cause does, shown when no other is.
  let standing = '';
  let storageWarned = false;
  function storageFailed() {
    if (storageWarned) return;
    storageWarned = true;
    say(standing = 'This browser is not keeping the game (its local storage is missing or full): play goes on, ' +
        'but a reload will start again.');
  }
  function storage() {
    try {
      return window.localStorage || null;
    } catch (e) {
      return null;
    }
  }
  function load(key) {
    const s = storage();
    if (!s) return null;
    try {
      return s.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function store(key, value) {
    const s = storage();
    try {
      if (!s) throw new Error('no storage');
      if (value === null) s.removeItem(key); else s.setItem(key, value);
    } catch (e) {
      storageFailed();
    }
  }

  // ---- The transcript ------------------------------------------------------

  // What the output shows, kept for the autosave: [kind, text] with kind 'o'
  // (the game's output), 'e' (standard error) or 'c' (a command typed).
  let transcript = [];

  // A status message takes room from the transcript: when the transcript
  // showed its end, it still does.
  function say(text) {
    text = text || standing;
    if (status.textContent === text) return;
    const atEnd = output.scrollHeight - output.scrollTop - output.clientHeight <= 2;
    status.textContent = text;
    if (atEnd) output.scrollTop = output.scrollHeight;
  }

  // The line ends of the game's output that it made only to fit its own
  // width (play/reflow.cpp decides): each stays a newline in the text, in a
  // span that the style shows as a blank, so that the browser wraps the
  // paragraph at the page's width.
  function appendOutput(reply, text) {
    let at = 0;
    if (text.indexOf('\n') >= 0) {
      withBytes([toBytes(text)], (p, n) => Module._web_soft_ends(p, n));
      const ends = result();
      for (let i = 0; i + 3 < ends.length; i += 4) {
        const end = ends[i] | (ends[i + 1] << 8) | (ends[i + 2] << 16) | (ends[i + 3] << 24);
        if (end > at) reply.appendChild(document.createTextNode(text.slice(at, end)));
        const soft = document.createElement('span');
        soft.className = 'soft';
        soft.textContent = '\n';
        reply.appendChild(soft);
        at = end + 1;
      }
    }
    if (at < text.length) reply.appendChild(document.createTextNode(text.slice(at)));
  }

  // One reply, appended as one node so that the live region announces it once.
  // Replies go into pages of a few dozen, each a block of its own, so that a
  // new reply costs the browser the layout of its page, not of the whole
  // transcript. A page goes on from the line the last one ended on (the
  // question the new command answers), indented past it and lifted onto it.
  // New replies go into `live`, the polite live region inside the output;
  // the kept history of a reload goes before it, outside it, in one block: it
  // was heard when it was played.
  const pageReplies = 50;
  let currentPage = null;
  let repliesInPage = 0;
  let lastLine = '';  // what the transcript shows since its last line end
  let live = null;

  function clearOutput() {
    output.textContent = '';
    live = document.createElement('span');
    live.id = 'live';
    live.setAttribute('role', 'log');
    live.setAttribute('aria-live', 'polite');
    output.appendChild(live);
    currentPage = null;
    lastLine = '';
  }

  function showReply(parts, kept) {
    if (parts.length === 0) return null;
    const reply = document.createElement('span');
    reply.className = 'reply';
    for (const part of parts) {
      const kind = part[0];
      const text = part[1];
      if (kind === 'o') {
        appendOutput(reply, text);
      } else {
        const span = document.createElement('span');
        span.className = kind === 'e' ? 'error' : 'command';
        // The typed text was heard as it was typed: not again.
        if (kind === 'c') span.setAttribute('aria-hidden', 'true');
        span.textContent = text;
        reply.appendChild(span);
      }
      transcript.push([kind, text]);
    }
    const page = currentPage && repliesInPage < pageReplies && !kept ? null : newPage();
    if (page) {
      page.appendChild(reply);
      if (kept) {
        const block = document.createElement('span');
        block.className = 'kept';
        block.appendChild(page);
        output.insertBefore(block, live);
        currentPage = null;  // new replies go on outside it
      } else {
        live.appendChild(page);
        indent(page);
      }
    } else {
      currentPage.appendChild(reply);
      ++repliesInPage;
    }
    for (const part of parts) {
      const end = part[1].lastIndexOf('\n');
      lastLine = end < 0 ? lastLine + part[1] : part[1].slice(end + 1);
    }
    return reply;
  }

  function newPage() {
    const page = document.createElement('span');
    page.className = 'page';
    // A short question fits on its line at any width; a long one, rare,
    // leaves the command to start a line of its own.
    if (lastLine.length > 0 && lastLine.length <= 30) page.classList.add('goes-on');
    currentPage = page;
    repliesInPage = 1;
    return page;
  }

  // A page that goes on starts where the question before it ends, measured:
  // in a proportional font its width is no number of characters.
  function indent(page) {
    if (!page.classList.contains('goes-on')) return;
    page.style.textIndent = '0px';
    let last = page;
    while (last !== output && !last.previousSibling) last = last.parentNode;
    last = last === output ? null : last.previousSibling;
    while (last && last.lastChild) last = last.lastChild;
    if (!last || last.nodeType !== Node.TEXT_NODE || last.length === 0) return;
    const range = document.createRange();
    range.setStart(last, last.length - 1);
    range.setEnd(last, last.length);
    const right = range.getBoundingClientRect().right - output.getBoundingClientRect().left;
    page.style.textIndent = Math.max(0, right) + 'px';
  }
  const indentAll = () => { for (const page of output.querySelectorAll('.page.goes-on')) indent(page); };

  // After a command, the command and the start of its reply in view: the
  // whole reply when it fits, else its start at the top, for the player to
  // scroll on. Once per frame at most: it asks for a layout.
  let scrollTarget = null;
  let scrollPending = false;
  function scrollSoon(reply) {
    scrollTarget = reply;
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      const end = output.scrollHeight - output.clientHeight;
      if (!scrollTarget) {
        output.scrollTop = end;
        return;
      }
      const top = scrollTarget.getBoundingClientRect().top - output.getBoundingClientRect().top + output.scrollTop;
      output.scrollTop = Math.min(end, Math.max(0, top - 4));
    });
  }

  // The game's output since the last call, as [kind, text] parts.
  function takeOutput() {
    Module._web_take_output();
    const bytes = result();
    const parts = [];
    for (let at = 0; at < bytes.length;) {
      let kind = String.fromCharCode(bytes[at]);
      const n = bytes[at + 1] | (bytes[at + 2] << 8) | (bytes[at + 3] << 16) | (bytes[at + 4] << 24);
      let text = toText(bytes.subarray(at + 5, at + 5 + n));
      if (kind === 'd') {
        // Output of a game that ran on without asking for a line, too much to show.
        kind = 'e';
        text = '[' + Number(text).toLocaleString('en') + ' more bytes of the game\'s output are left out here: ' +
          'it wrote them without asking for a line.]\n';
      }
      // The game flushes line by line: a paragraph's lines are one part, so
      // that its soft line ends can be seen.
      if (parts.length && parts[parts.length - 1][0] === kind) parts[parts.length - 1][1] += text;
      else parts.push([kind, text]);
      at += 5 + n;
    }
    return parts;
  }

  function setState(state) {
    document.body.dataset.state = state;
    field.focus();
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // ---- The game --------------------------------------------------------------

  let gameId = null;      // 16 hex digits, naming the game's keys in storage
  let database = null;    // its bytes
  let gsaveWrites = 0;
  let slotsKept = '{}';
  let started = false;
  const clock = /^[0-9]+$/.test(params.get('clock') || '') ? Number(params.get('clock')) : null;
  const key = (what) => 'gloamdeep/' + gameId + '/' + what;
  const folder = () => '/state/' + gameId + '/slots';

  // The slots of gloam play's /save live in the module's files while the
  // page is open, and in local storage between visits.
  function putSlots() {
    let slots = {};
    try {
      slots = JSON.parse(load(key('slots')) || '{}');
    } catch (e) { /* a damaged record of slots: none */ }
    FS.mkdirTree(folder());
    for (const name of Object.keys(slots)) FS.writeFile(folder() + '/' + name, fromBase64(slots[name]));
    slotsKept = JSON.stringify(slots);
  }
  function keepSlots() {
    const slots = {};
    for (const name of FS.readdir(folder())) {
      if (name.startsWith('.')) continue;
      slots[name] = toBase64(FS.readFile(folder() + '/' + name));
    }
    const text = JSON.stringify(slots);
    if (text !== slotsKept) {
      slotsKept = text;
      store(key('slots'), text);
    }
  }

  // The transcript is kept in chunks of this many parts, so that a command
  // rewrites only the last one, however long the session.
  const chunkParts = 64;
  let chunksKept = 0;  // chunks before this one are kept whole already

  // After every command: the state of play, the transcript and GSAVE (and
  // the slots, when a line may have changed them).
  function autosave(slotsChanged) {
    if (!started) return;
    Module._web_encode_state();
    const chunks = Math.ceil(transcript.length / chunkParts);
    for (let c = chunksKept; c < chunks; ++c) {
      store(key('transcript.' + c), JSON.stringify(transcript.slice(c * chunkParts, (c + 1) * chunkParts)));
    }
    chunksKept = Math.max(0, chunks - 1);
    store(key('session'), JSON.stringify({state: toBase64(result()), parts: transcript.length}));
    const writes = Module._web_gsave_writes();
    if (writes !== gsaveWrites && Module._web_gsave()) {
      gsaveWrites = writes;
      store(key('GSAVE'), toBase64(result()));
    }
    if (slotsChanged) keepSlots();
  }

  // The kept session: its state of play and its transcript, or null.
  function keptSession() {
    try {
      const kept = JSON.parse(load(key('session')) || 'null');
      if (!kept) return null;
      let parts = [];
      for (let c = 0; c * chunkParts < kept.parts; ++c) parts = parts.concat(JSON.parse(load(key('transcript.' + c))));
      if (parts.length !== kept.parts) return null;
      return {state: kept.state, transcript: parts};
    } catch (e) {
      return null;  // a damaged session: a fresh game
    }
  }

  function forgetSession() {
    const kept = (() => {
      try {
        return JSON.parse(load(key('session')) || 'null');
      } catch (e) {
        return null;
      }
    })();
    store(key('session'), null);
    for (let c = 0; kept && c * chunkParts < kept.parts; ++c) store(key('transcript.' + c), null);
  }

  // Starts a game on a database's bytes; resumes its kept session unless
  // `fresh`. `note` is said with it (a file refused on the way here). True
  // when the game plays on to a question.
  function startGame(bytes, fresh, note) {
    clearOutput();
    transcript = [];
    database = bytes;
    started = false;
    gameId = withBytes([bytes], (p, n) => (Module._web_game_id(p, n), toText(result())));
    const gsave = load(key('GSAVE'));
    const loaded = withBytes([bytes, gsave === null ? null : fromBase64(gsave)],
      (p, n, g, gn) => Module._web_start(p, n, g, gn, clock === null ? 0 : 1, clock === null ? 0 : clock));
    gsaveWrites = 0;
    const opening = takeOutput();
    say(note || '');
    if (!loaded) {
      showReply(opening);
      scrollSoon(null);
      setState('ended');
      return false;
    }
    started = true;
    chunksKept = 0;
    putSlots();
    const kept = fresh ? null : keptSession();
    if (kept && withBytes([fromBase64(kept.state)], (p, n) => Module._web_resume(p, n))) {
      showReply(kept.transcript, true);
      if (!note) say('Resumed where you left off. New game starts again.');
    } else {
      showReply(opening);
    }
    scrollSoon(null);
    refreshSlots();
    setState(Module._web_ended() ? 'ended' : 'waiting');
    autosave(false);
    return !Module._web_ended();
  }

  // ---- Commands --------------------------------------------------------------

  const history = [];
  let historyAt = 0;

  function enter(line) {
    if (!started) return;
    say('');
    setState('running');
    const outcome = withBytes([toBytes(line)], (p, n) => Module._web_enter(p, n));
    const reply = takeOutput();
    reply.unshift(['c', line + '\n']);
    scrollSoon(showReply(reply));
    if (outcome === 2) {
      let text = '';
      for (const part of transcript) text += part[1];
      download('gloamdeep-transcript.txt', toBytes(text));
    }
    setState(Module._web_ended() ? 'ended' : 'waiting');
    // Only gloam play's /save writes a slot.
    const saved = /^\/save( |$)/.test(line);
    autosave(saved);
    if (saved || /^\/restore( |$)/.test(line)) refreshSlots();
  }

  // Enter is handled on the field itself: a form's submission would cost the
  // browser a walk over the page (its autofill) with every command.
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      if (!started) {
        // The line stays in the field until a game is playing.
        say('No game is playing: Back to the demo, or Open a game.');
        return;
      }
      const line = field.value;
      field.value = '';
      if (line !== '' && history[history.length - 1] !== line) history.push(line);
      historyAt = history.length;
      enter(line);
      return;
    }
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    historyAt = Math.max(0, Math.min(history.length, historyAt + (event.key === 'ArrowUp' ? -1 : 1)));
    field.value = history[historyAt] || '';
  });

  // A printable key typed anywhere goes to the command field: not in another
  // field, not with Ctrl, Alt or Meta (the browser's and the system's keys),
  // and not Space on a control, which presses it.
  document.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.isComposing || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key.length !== 1 || event.target === field) return;
    const target = event.target instanceof Element ? event.target : null;
    if (target && target.closest('input, select, textarea, [contenteditable]')) return;
    if (event.key === ' ' && target && target.closest('button, summary, a, label')) return;
    event.preventDefault();
    field.focus();
    field.setRangeText(event.key, field.selectionStart, field.selectionEnd, 'end');
  });

  document.getElementById('new-game').addEventListener('click', () => {
    if (!database || !window.confirm('Start a new game? The game in progress is lost (GSAVE and /save slots are kept).')) {
      field.focus();
      return;
    }
    forgetSession();
    startGame(database, true);
  });

  document.getElementById('export-gsave').addEventListener('click', () => {
    if (started && Module._web_gsave()) {
      download('GSAVE', result());
      say('GSAVE is downloaded.');
    } else {
      say('There is no GSAVE yet: save in the game and answer y to "save to tape?".');
    }
    field.focus();
  });

  document.getElementById('import-gsave').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file || !started) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (withBytes([bytes], (p, n) => Module._web_import_gsave(p, n))) {
      gsaveWrites = -1;  // kept by the next autosave
      store(key('GSAVE'), toBase64(bytes));
      say('GSAVE is imported: restore in the game and answer y to "restore from tape?".');
    } else {
      say(toText(result()));
    }
    field.focus();
  });

  // ---- The Saves panel: gloam play's slots, listed as /saves lists them ------

  const savesPanel = document.getElementById('saves');
  const slotList = document.getElementById('slot-list');
  const slotName = document.getElementById('slot-name');

  function refreshSlots() {
    if (!savesPanel.open) return;
    slotList.textContent = '';
    const fields = started ? (Module._web_slots(), toText(result()).split('\0')) : [];
    for (let i = 0; i + 3 < fields.length; i += 4) {
      const name = fields[i];
      const item = document.createElement('li');
      const label = document.createElement('span');
      label.className = 'slot';
      label.textContent = name + ': turn ' + fields[i + 1] + ', score ' + fields[i + 2] + ', ' + fields[i + 3];
      item.appendChild(label);
      for (const action of ['Restore', 'Delete']) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = action;
        button.setAttribute('aria-label', action + ' ' + name);
        button.addEventListener('click', () => (action === 'Restore' ? restoreSlot(name) : deleteSlot(name)));
        item.appendChild(button);
      }
      slotList.appendChild(item);
    }
    if (!slotList.firstChild) {
      const item = document.createElement('li');
      item.textContent = 'No games are saved yet.';
      slotList.appendChild(item);
    }
  }
  savesPanel.addEventListener('toggle', refreshSlots);

  // The panel types the player's commands, so that the transcript shows them.
  function restoreSlot(name) {
    if (started) enter('/restore ' + name);
  }
  function deleteSlot(name) {
    if (!started || !window.confirm('Delete the saved game \'' + name + '\'?')) return;
    try {
      FS.unlink(folder() + '/' + name);
    } catch (e) { /* already gone */ }
    keepSlots();
    refreshSlots();
    say('The saved game \'' + name + '\' is deleted.');
    slotName.focus();
  }
  document.getElementById('save-slot').addEventListener('click', () => {
    const name = slotName.value.trim();
    if (!started) {
      say('No game is playing.');
    } else if (name === '') {
      say('Type a name for the save, then Save.');
      slotName.focus();
    } else {
      slotName.value = '';
      enter('/save ' + name);
    }
  });
  slotName.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      document.getElementById('save-slot').click();
    }
  });

  // ---- Settings, kept in local storage -----------------------------------------

  const settingsKey = 'gloamdeep/settings';
  const settingControls = {size: 'text-size', theme: 'theme', font: 'font'};

  function applySettings(settings) {
    const root = document.documentElement;
    root.style.setProperty('--text-size', settings.size + 'px');
    if (settings.theme === 'system') delete root.dataset.theme; else root.dataset.theme = settings.theme;
    root.dataset.font = settings.font;
    indentAll();
    scrollSoon(null);
  }
  function readSettings() {
    const settings = {size: '15', theme: 'system', font: 'fixed'};
    let kept = {};
    try {
      kept = JSON.parse(load(settingsKey) || '{}') || {};
    } catch (e) { /* damaged: the defaults */ }
    for (const name of Object.keys(settingControls)) {
      const control = document.getElementById(settingControls[name]);
      const value = String(kept[name]);
      if ([...control.options].some((o) => o.value === value)) settings[name] = value;
      control.value = settings[name];
    }
    return settings;
  }
  for (const name of Object.keys(settingControls)) {
    document.getElementById(settingControls[name]).addEventListener('change', () => {
      const settings = {};
      for (const n of Object.keys(settingControls)) settings[n] = document.getElementById(settingControls[n]).value;
      store(settingsKey, JSON.stringify(settings));
      applySettings(settings);
    });
  }
  applySettings(readSettings());

  // ---- Other games: a file picked or dropped, or ?game=PATH ------------------

  // Why bytes cannot be played, or null: a database has one size.
  function unplayable(name, bytes) {
    const size = Module._web_database_size();
    if (bytes.length === size) return null;
    return name + ' cannot be played: a game is a .gloam source or a database of exactly ' +
      size.toLocaleString('en') + ' bytes, and this file has ' + bytes.length.toLocaleString('en') + '.';
  }
  const goesOn = () => started ? ' The game in progress goes on.' : ' Back to the demo starts a game.';

  // Plays a game opened from a file: kept to reopen after a reload only when
  // it plays to a question (a database of the right size may still end in the
  // interpreter's error at once).
  function playOpened(name, bytes, note) {
    const problem = unplayable(name, bytes);
    if (problem) {
      say(problem + goesOn());
      field.focus();
      return;
    }
    backToDemo.hidden = false;
    if (startGame(bytes, false, note)) keepGame(name, bytes);
  }

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.gloam$/i.test(file.name)) {
      const compiled = withBytes([toBytes(file.name + '\0'), bytes], (name, nameSize, p, n) => Module._web_compile(name, p, n));
      const diagnostics = toText(result());
      if (!compiled) {
        showReply([['e', diagnostics]]);
        scrollSoon(null);
        say(file.name + ' has errors, shown above.' + goesOn());
        field.focus();
        return;
      }
      Module._web_take_compiled();
      const game = result();
      playOpened(file.name, game, diagnostics);
      if (diagnostics) showReply([['e', diagnostics]]);
      return;
    }
    playOpened(file.name, bytes);
  }

  // The game last opened from a file is played again after a reload.
  function keepGame(name, bytes) { store('gloamdeep/opened', JSON.stringify({name: name, database: toBase64(bytes)})); }

  document.getElementById('open-game').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openFile(file);
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) openFile(file);
  });

  // A game beside the page: a relative path only, never another site's.
  function gamePath() {
    const path = params.get('game');
    if (path === null) return 'glo1';
    if (path === '' || /^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(path) || /^[\\/]{2}/.test(path) || /^[\\/]/.test(path)) {
      return null;
    }
    return path;
  }

  function fetchGame(path) {
    return fetch(path).then(
      (r) => r.ok ? r.arrayBuffer().then((b) => ({bytes: new Uint8Array(b)}))
                  : {problem: 'The game ' + path + ' could not be fetched: ' + r.status + ' ' + r.statusText + '.'},
      () => ({problem: 'The game ' + path + ' could not be fetched.'}));
  }

  // The demo, beside the page: the game to come back to.
  function playDemo(note) {
    store('gloamdeep/opened', null);
    return fetchGame('glo1').then((got) => {
      const problem = got.problem || unplayable('The demo', got.bytes);
      if (problem) {
        say((note ? note + ' ' : '') + problem);
        setState('ended');
        return;
      }
      backToDemo.hidden = true;
      startGame(got.bytes, false, note);
    });
  }
  backToDemo.addEventListener('click', () => playDemo());

  // The first game: ?game=PATH, else the game last opened, else the demo. A
  // game that cannot be played says why, and the demo is played instead.
  const firstGame = (() => {
    const path = gamePath();
    if (path === null) return Promise.resolve({problem: '?game= takes a path relative to this page, such as games/mine.glo1.'});
    if (params.get('game') !== null) return fetchGame(path).then((got) => (got.bytes ? {name: path, bytes: got.bytes} : got));
    const opened = load('gloamdeep/opened');
    if (opened) {
      try {
        const kept = JSON.parse(opened);
        return Promise.resolve({name: kept.name, bytes: fromBase64(kept.database), opened: true});
      } catch (e) { /* a damaged record: the demo instead */ }
    }
    return Promise.resolve({demo: true});
  })();

  function begin() {
    firstGame.then((got) => {
      const problem = got.problem || (got.bytes ? unplayable(got.name, got.bytes) : null);
      if (got.demo || problem) {
        playDemo(problem ? problem + ' The demo is played instead.' : '');
        return;
      }
      backToDemo.hidden = false;
      // A kept game that no longer plays to a question is not kept.
      if (!startGame(got.bytes, false) && got.opened) store('gloamdeep/opened', null);
    });
  }

  if (typeof runtimeInitialized !== 'undefined' && runtimeInitialized) begin(); else Module.onRuntimeInitialized = begin;
  field.focus();
})();
