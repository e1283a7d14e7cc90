// The page: the game's transcript, the command field, and the browser's
// storage around the engine (engine.cpp). Emscripten puts this after its glue
// in the one script, so HEAPU8 and Module are at hand.
'use strict';

(function () {
  const output = document.getElementById('output');
  const field = document.getElementById('command');
  const status = document.getElementById('status');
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

  let storageWarned = false;
  function storageFailed() {
    if (storageWarned) return;
    storageWarned = true;
    say('This browser is not keeping the game (its local storage is missing or full): play goes on, ' +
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

  function say(text) { status.textContent = text; }

  // One reply, appended as one node so that the live region announces it once.
  // Replies go into pages of a few dozen, each a block of its own, so that a
  // new reply costs the browser the layout of its page, not of the whole
  // transcript. A page goes on from the line the last one ended on (the
  // question the new command answers), indented past it and lifted onto it.
  const pageReplies = 50;
  let currentPage = null;
  let repliesInPage = 0;
  let lastLine = '';  // what the transcript shows since its last line end

  function showReply(parts) {
    if (parts.length === 0) return;
    const reply = document.createElement('span');
    reply.className = 'reply';
    for (const part of parts) {
      const kind = part[0];
      const text = part[1];
      if (kind === 'o') {
        reply.appendChild(document.createTextNode(text));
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
    if (!currentPage || repliesInPage >= pageReplies) {
      const page = document.createElement('span');
      page.className = 'page';
      // A short question fits on its line at any width; a long one, rare,
      // leaves the command to start a line of its own.
      if (currentPage && lastLine.length > 0 && lastLine.length <= 30) {
        page.classList.add('goes-on');
        page.style.textIndent = lastLine.length + 'ch';
      }
      page.appendChild(reply);
      output.appendChild(page);
      currentPage = page;
      repliesInPage = 1;
    } else {
      currentPage.appendChild(reply);
      ++repliesInPage;
    }
    for (const part of parts) {
      const end = part[1].lastIndexOf('\n');
      lastLine = end < 0 ? lastLine + part[1] : part[1].slice(end + 1);
    }
    scrollSoon();
  }

  // Once per frame at most: scrolling asks for a layout of the whole transcript.
  let scrollPending = false;
  function scrollSoon() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      output.scrollTop = output.scrollHeight;
    });
  }

  // The game's output since the last call, as [kind, text] parts.
  function takeOutput() {
    Module._web_take_output();
    const bytes = result();
    const parts = [];
    for (let at = 0; at < bytes.length;) {
      const kind = String.fromCharCode(bytes[at]);
      const n = bytes[at + 1] | (bytes[at + 2] << 8) | (bytes[at + 3] << 16) | (bytes[at + 4] << 24);
      parts.push([kind, toText(bytes.subarray(at + 5, at + 5 + n))]);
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
  // `fresh`.
  function startGame(bytes, fresh) {
    output.textContent = '';
    currentPage = null;
    lastLine = '';
    transcript = [];
    database = bytes;
    started = false;
    gameId = withBytes([bytes], (p, n) => (Module._web_game_id(p, n), toText(result())));
    const gsave = load(key('GSAVE'));
    const loaded = withBytes([bytes, gsave === null ? null : fromBase64(gsave)],
      (p, n, g, gn) => Module._web_start(p, n, g, gn, clock === null ? 0 : 1, clock === null ? 0 : clock));
    gsaveWrites = 0;
    const opening = takeOutput();
    if (!loaded) {
      showReply(opening);
      setState('ended');
      return;
    }
    started = true;
    chunksKept = 0;
    putSlots();
    const kept = fresh ? null : keptSession();
    if (kept && withBytes([fromBase64(kept.state)], (p, n) => Module._web_resume(p, n))) {
      showReply(kept.transcript);
      say('Resumed where you left off. New game starts again.');
    } else {
      showReply(opening);
    }
    setState(Module._web_ended() ? 'ended' : 'waiting');
    autosave(false);
  }

  // ---- Commands --------------------------------------------------------------

  const history = [];
  let historyAt = 0;

  function enter(line) {
    if (!started) return;
    setState('running');
    const outcome = withBytes([toBytes(line)], (p, n) => Module._web_enter(p, n));
    const reply = takeOutput();
    reply.unshift(['c', line + '\n']);
    showReply(reply);
    if (outcome === 2) {
      let text = '';
      for (const part of transcript) text += part[1];
      download('gloamdeep-transcript.txt', toBytes(text));
    }
    setState(Module._web_ended() ? 'ended' : 'waiting');
    // Only gloam play's /save writes a slot.
    autosave(/^\/save( |$)/.test(line));
  }

  // Enter is handled on the field itself: a form's submission would cost the
  // browser a walk over the page (its autofill) with every command.
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      if (!started) return;  // the line stays in the field until a game is playing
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

  document.getElementById('new-game').addEventListener('click', () => {
    if (!database || !window.confirm('Start a new game? The game in progress is lost (GSAVE and /save slots are kept).')) {
      field.focus();
      return;
    }
    forgetSession();
    startGame(database, true);
    say('');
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

  // ---- Other games: a file picked or dropped, or ?game=PATH ------------------

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.gloam$/i.test(file.name)) {
      const compiled = withBytes([toBytes(file.name + '\0'), bytes], (name, nameSize, p, n) => Module._web_compile(name, p, n));
      const diagnostics = toText(result());
      if (!compiled) {
        showReply([['e', diagnostics]]);
        say(file.name + ' has errors: the game in progress goes on.');
        field.focus();
        return;
      }
      Module._web_take_compiled();
      const game = result();
      if (diagnostics) say(diagnostics);
      keepGame(file.name, game);
      startGame(game, false);
      if (diagnostics) showReply([['e', diagnostics]]);
      return;
    }
    keepGame(file.name, bytes);
    startGame(bytes, false);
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

  const gameFetch = (() => {
    const path = gamePath();
    if (path === null) return Promise.resolve({problem: '?game= takes a path relative to this page, such as games/mine.glo1.'});
    if (params.get('game') === null) {
      const opened = load('gloamdeep/opened');
      if (opened) {
        try {
          return Promise.resolve({bytes: fromBase64(JSON.parse(opened).database)});
        } catch (e) { /* a damaged record: the demo instead */ }
      }
    }
    return fetch(path).then(
      (r) => r.ok ? r.arrayBuffer().then((b) => ({bytes: new Uint8Array(b)}))
                  : {problem: 'The game ' + path + ' could not be fetched: ' + r.status + ' ' + r.statusText + '.'},
      () => ({problem: 'The game ' + path + ' could not be fetched.'}));
  })();

  function begin() {
    gameFetch.then((got) => {
      if (got.problem) {
        say(got.problem);
        setState('ended');
        return;
      }
      startGame(got.bytes, false);
    });
  }

  if (typeof runtimeInitialized !== 'undefined' && runtimeInitialized) begin(); else Module.onRuntimeInitialized = begin;
  field.focus();
})();
