// Runs inside the game's JavaScript before main: turns the page's query into the command
// line, mounts the data folder on IndexedDB (main waits until the stored files are read)
// and offers the game a way to store its writes.

// "?autoplay&seed=3&monkey=500" -> --autoplay --seed 3 --monkey 500
if (!Module['arguments'] && typeof location !== 'undefined') {
  var playroomArgs = [];
  new URLSearchParams(location.search).forEach(function (value, key) {
    playroomArgs.push('--' + key);
    if (value !== '') playroomArgs.push(value);
  });
  Module['arguments'] = playroomArgs;
}

Module['preRun'] = Module['preRun'] || [];
if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('playroom-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('web: cannot read the stored data: ' + err);
    removeRunDependency('playroom-data');
  });
});

// Called after every file the game writes. One store runs at a time; writes during it are
// stored by one more run after it. Module.playroomSyncIdle() tells when all is stored.
(function () {
  var busy = false;
  var again = false;
  function store() {
    busy = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('web: cannot store the data: ' + err);
      if (again) {
        again = false;
        store();
        return;
      }
      busy = false;
    });
  }
  Module['playroomSyncData'] = function () {
    if (busy) {
      again = true;
      return;
    }
    store();
  };
  Module['playroomSyncIdle'] = function () { return !busy; };
})();
