// The player's settings in IndexedDB (WebSettings.cpp): the database is opened and every
// record read before the game's first frame; each change is then one transaction of its own,
// issued at the moment of the change, so a reload right after a coin keeps it. An award adds
// inside its transaction (read, add, write), so it never writes back a balance older than the
// database's. One page plays at a time: a second tab waits, saying so, until the first closes,
// as a second game on one data folder is refused on the desktop.
//
// A change that fails (a full quota, a broken database) is kept and retried every few seconds;
// what is still unsaved is told to the game (health), which says so on screen as it does for a
// settings file that cannot be written.
Module.quibbetStore = {
  db: null,
  loaded: [],
  notice: "",
  writes: 0,     // issued
  written: 0,    // committed
  failed: [],    // changes that could not be saved yet, oldest first
  reason: "",
  revision: 0,
  retry: 0,      // the retry timer
  write(op) {
    // A later value of a key replaces what an earlier failed put, delete or add left unsaved.
    if (op.kind !== "add") this.drop((f) => f.key === op.key);
    if (!this.db) return this.fail(op, this.notice || "no database");
    let tx;
    try {
      tx = this.db.transaction("settings", "readwrite", {durability: "strict"});
    } catch (e) {
      return this.fail(op, e.name || String(e));
    }
    this.writes++;
    let done = false;
    let thrown = null;  // what a step inside the transaction threw, the reason it was aborted
    tx.oncomplete = () => {
      done = true;
      this.written++;
      if (this.failed.length === 0 && this.reason) this.setReason("");
    };
    tx.onabort = tx.onerror = () => {
      if (done) return;
      done = true;
      const e = thrown || tx.error;
      this.fail(op, (e && (e.name || e.message)) || "the change was refused");
    };
    try {
      const s = tx.objectStore("settings");
      if (op.kind === "put") s.put(op.value, op.key);
      else if (op.kind === "delete") s.delete(op.key);
      else {
        const get = s.get(op.key);
        get.onsuccess = () => {
          const before = typeof get.result === "number" ? get.result : 0;
          if (op.atLeast !== null && before < op.atLeast) return;  // another writer spent it first
          try {
            s.put(Math.max(-2147483648, Math.min(2147483647, before + op.delta)), op.key);
          } catch (e) {
            thrown = e;
            tx.abort();
          }
        };
      }
    } catch (e) {
      try { tx.abort(); } catch (_) {}
      if (!done) {
        done = true;
        this.fail(op, e.name || String(e));
      }
    }
  },
  fail(op, reason) {
    this.failed.push(op);
    if (reason !== this.reason) this.setReason(reason);
    else this.revision++;
    console.warn("settings: a change could not be saved:", reason);
    if (this.db && !this.retry) this.retry = setTimeout(() => this.retryFailed(), 3000);
  },
  retryFailed() {
    this.retry = 0;
    const again = this.failed.splice(0);
    this.revision++;
    for (const op of again) this.write(op);
  },
  drop(test) {
    const n = this.failed.length;
    this.failed = this.failed.filter((f) => !test(f));
    if (this.failed.length !== n) this.revision++;
  },
  setReason(r) {
    this.reason = r;
    this.revision++;
  },
  put(key, value) { this.write({kind: "put", key, value}); },
  remove(key) { this.write({kind: "delete", key}); },
  add(key, delta, atLeast) { this.write({kind: "add", key, delta, atLeast}); },
  // What is not saved: how many changes, the net amount added to `counted`, and why.
  health(counted) {
    let amount = 0;
    for (const f of this.failed) if (f.kind === "add" && f.key === counted) amount += f.delta;
    return {unsaved: this.failed.length, amount, reason: this.reason, revision: this.revision};
  },
};

// A JS string as UTF-8 in the game's memory, which the caller frees.
Module.quibbetCString = (s) => {
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
};

if (!Module.preRun) Module.preRun = [];
else if (typeof Module.preRun === "function") Module.preRun = [Module.preRun];
Module.preRun.push(() => {
  const store = Module.quibbetStore;
  addRunDependency("quibbet-settings");
  let finished = false;
  const done = (why) => {
    if (finished) return;
    finished = true;
    if (why) {
      store.notice = why;
      console.warn("settings: kept only until the page closes:", why);
    }
    removeRunDependency("quibbet-settings");
  };
  const open = () => {
    let req;
    try {
      req = indexedDB.open("quibbet", 1);
    } catch (e) {
      done("no IndexedDB: " + (e.name || e));
      return;
    }
    req.onupgradeneeded = () => req.result.createObjectStore("settings");
    req.onerror = () => done("IndexedDB refused: " + (req.error && req.error.name));
    req.onblocked = () => done("the database is held by an older page");
    req.onsuccess = () => {
      const db = req.result;
      let tx;
      try {
        tx = db.transaction("settings", "readonly");
      } catch (e) {
        done("IndexedDB unreadable: " + (e.name || e));
        return;
      }
      const keys = tx.objectStore("settings").getAllKeys();
      const values = tx.objectStore("settings").getAll();
      tx.oncomplete = () => {
        store.loaded = keys.result.map((k, i) => [String(k), values.result[i]]);
        store.db = db;
        // Another tab upgrading the database: let it, this page keeps its values in memory.
        db.onversionchange = () => { db.close(); store.db = null; };
        done("");
      };
      tx.onerror = tx.onabort = () => done("IndexedDB unreadable: " + (tx.error && tx.error.name));
    };
  };
  // One page plays at a time: the lock is held for as long as the page lives.
  if (!navigator.locks) return open();
  const hold = (lock) => {
    if (!lock) return null;
    Module.quibbetWaitingForTab = false;
    open();
    return new Promise(() => {});
  };
  navigator.locks.request("quibbet-game", {ifAvailable: true}, (lock) => {
    if (lock) return hold(lock);
    Module.quibbetWaitingForTab = true;
    const el = document.getElementById("status");
    if (el) {
      el.hidden = false;
      el.textContent = "Quibbet is open in another tab. It starts here when that tab is closed.";
    }
    navigator.locks.request("quibbet-game", hold);
    return null;
  }).catch((e) => {
    console.warn("settings: no lock between tabs:", e);
    open();
  });
});
