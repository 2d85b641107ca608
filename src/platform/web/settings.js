// The player's settings in IndexedDB (WebSettings.cpp): the database is opened and every
// record read before the game's first frame; each change is then one put or delete of its
// own, issued at the moment of the change, so a reload right after a coin keeps it.
Module.quibbetStore = {
  db: null,
  loaded: [],
  notice: "",
  writes: 0,     // issued
  written: 0,    // committed
  write(fn) {
    if (!this.db) return;
    let tx;
    try {
      tx = this.db.transaction("settings", "readwrite", {durability: "strict"});
    } catch (e) {
      console.error("settings: a change could not be saved:", e);
      return;
    }
    this.writes++;
    tx.oncomplete = () => { this.written++; };
    tx.onabort = tx.onerror = () => console.error("settings: a change could not be saved:", tx.error);
    fn(tx.objectStore("settings"));
  },
  put(key, value) { this.write((s) => s.put(value, key)); },
  remove(key) { this.write((s) => s.delete(key)); },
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
      store.notice = "settings are kept only until the page closes (" + why + ")";
      console.warn("settings:", store.notice);
    }
    removeRunDependency("quibbet-settings");
  };
  let open;
  try {
    open = indexedDB.open("quibbet", 1);
  } catch (e) {
    done("no IndexedDB: " + e);
    return;
  }
  open.onupgradeneeded = () => open.result.createObjectStore("settings");
  open.onerror = () => done("IndexedDB refused: " + open.error);
  open.onblocked = () => done("the database is held by an older page");
  open.onsuccess = () => {
    const db = open.result;
    let tx;
    try {
      tx = db.transaction("settings", "readonly");
    } catch (e) {
      done("IndexedDB unreadable: " + e);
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
    tx.onerror = tx.onabort = () => done("IndexedDB unreadable: " + tx.error);
  };
});
