// 岚栖FM: the station page. It plays the songs of songs.js channel by channel, shows what plays,
// and keeps its document quiet: the DOM changes only when what it shows changes (a song, a lyric
// line, the play state, the view, the channel); the progress bar, the running time and the small
// spectrum move through animations the browser runs by itself, paused whenever nothing plays.
(function () {
    'use strict';

    var catalogue = window.StationCatalogue;
    var songs = window.StationSongs;
    var synth = window.StationSynth;

    var DEFAULT_COVER = 'player/static/css/image_fm_new/album-default.jpg';

    // ---- test modes, from the page address -----------------------------------------------

    var query = new URLSearchParams(location.search);
    function numberParam(name, min, max) {
        if (!query.has(name)) return null;
        var v = Number(query.get(name));
        return isFinite(v) && v >= min && v <= max ? v : null;
    }
    var modes = {
        load: numberParam('load', 0, 600000),               // ms before the document completes
        noBackground: query.get('bg') === 'none',
        noLyrics: query.get('lyrics') === 'none',
        songLength: numberParam('songLength', 0.5, 3600),   // seconds per song
        coverStaysDefault: query.get('cover') === 'default',
        restructureAfter: numberParam('restructure', 0, 100000),  // songs before the renaming
        alert: query.has('alert') ? (query.get('alert') === '1' || !query.get('alert')
                                     ? '岚栖FM 测试对话框' : query.get('alert')) : null,
        extra: numberParam('extra', 0, 200000),
        seed: numberParam('seed', -2147483648, 2147483647),
        report: query.get('report') === '1',
        autoplay: query.get('autoplay') !== '0',
        // Start as a stranger: forget the liked and banned songs and the last station chosen.
        forget: query.get('forget') === '1',
        // Behave like a real service page: tick a clock and a progress text, re-set the lyric
        // lines' classes and run the animations, whoever looks.
        busy: query.get('busy') === '1',
        // Moving pictures make a headless browser draw frames all the time (a tenth of a core
        // per running animation, measured): a browser under automation shows a still page
        // unless asked otherwise.
        motion: query.has('motion') ? query.get('motion') !== '0'
                                    : query.get('busy') === '1' || !navigator.webdriver
    };

    if (modes.alert !== null) window.alert(modes.alert);

    // A slow load: an inner frame whose document stays open keeps this document from
    // completing (readyState stays short of "complete", no load event) until it is closed.
    if (modes.load) holdLoad(modes.load);

    function holdLoad(ms) {
        var frame = document.createElement('iframe');
        frame.hidden = true;
        frame.setAttribute('aria-hidden', 'true');
        document.body.appendChild(frame);
        var doc = frame.contentDocument;
        doc.open();
        doc.write('<!DOCTYPE html><title>loading</title>');
        // Once the load is over the frame has done its work; it should not linger among the
        // page's documents. (Closing it may complete the load at once, so listen first.)
        window.addEventListener('load', function () { frame.remove(); }, { once: true });
        setTimeout(function () { doc.close(); }, ms);
    }

    // ---- elements ------------------------------------------------------------------------

    function role(name) { return document.querySelector('[data-role="' + name + '"]'); }
    var el = {};
    ['bg', 'app', 'list', 'scenes', 'cats', 'spectrum', 'channel', 'to-list', 'to-player',
     'cover-box', 'cover', 'title-box', 'title', 'artist-box', 'artist', 'album-box', 'album',
     'progress', 'progress-bar', 'time-now', 'time-total', 'note', 'like', 'trash', 'toggle', 'next',
     'lyrics-panel', 'lyrics-box', 'lyrics', 'lyrics-empty', 'audio'
    ].forEach(function (n) { el[n] = role(n); });

    if (!modes.motion) document.documentElement.classList.add('still');

    if (modes.noBackground) {
        el.bg.remove();
        el.bg = null;
        document.documentElement.classList.add('no-bg');
    }

    // The class names and titles the desktop player looks for. A structure change (test mode)
    // swaps them all for names it does not know.
    var names = {
        sentence: 'ui-lrc-sentence',
        current: 'ui-lrc-sentence ui-lrc-current',
        playing: 'play',
        paused: 'play stop'
    };
    var restructured = false;
    function restructure() {
        restructured = true;
        names = { sentence: 'fm2-line', current: 'fm2-line fm2-line-on',
                  playing: 'fm2-toggle', paused: 'fm2-toggle fm2-paused' };
        var renames = [['bg', 'fm2-backdrop'], ['channel', 'fm2-station'], ['cover-box', 'fm2-cover'],
                       ['title-box', 'fm2-title'], ['artist-box', 'fm2-singer'], ['album-box', 'fm2-record'],
                       ['lyrics', 'fm2-lyrics'], ['to-list', 'fm2-open-list'], ['to-player', 'fm2-close-list']];
        renames.forEach(function (r) { if (el[r[0]]) el[r[0]].className = r[1]; });
        el.next.title = '下一曲';
        el.toggle.className = playing ? names.playing : names.paused;
        var lines = el.lyrics.children;
        for (var i = 0; i < lines.length; i++) {
            lines[i].className = i === currentLine ? names.current : names.sentence;
        }
    }

    // ---- channel list --------------------------------------------------------------------

    var entries = {};  // name -> the page entry for that scene or channel
    (function buildList() {
        catalogue.scenes.forEach(function (name, i) {
            var a = document.createElement('a');
            a.href = '#';
            a.className = 'fm-scene fm-scene-' + (i + 1);
            a.dataset.scene = name;
            a.textContent = name;
            el.scenes.appendChild(a);
            entries[name] = a;
        });
        catalogue.categories.forEach(function (cat, col) {
            var box = document.createElement('div');
            box.className = 'fm-cat';
            var h = document.createElement('h3');
            h.className = 'fm-cat-title';
            h.textContent = cat.title;
            box.appendChild(h);
            cat.channels.forEach(function (name) {
                var a = document.createElement('a');
                a.href = '#';
                a.className = 'fm-chl' + (col === 5 ? ' fm-chl-special' : '');
                a.dataset.channel = name;
                // The player searches the inner text " name ": one space on each side.
                a.textContent = ' ' + name + ' ';
                box.appendChild(a);
                entries[name] = a;
            });
            el.cats.appendChild(box);
        });
    })();

    // ---- what the station keeps of its listener ---------------------------------------------

    // The liked and the banned songs (sets of song ids) and the station chosen last, in the
    // page's own storage, so that they outlast the visit. A browser that keeps nothing (storage
    // refused or full) leaves them to this visit.
    var STORE = 'lanqiStation.';
    function recall(key) {
        try {
            return JSON.parse(localStorage.getItem(STORE + key));
        } catch (err) {
            return null;
        }
    }
    function keep(key, value) {
        try { localStorage.setItem(STORE + key, JSON.stringify(value)); } catch (err) {}
    }
    function recallSet(key) {
        var ids = recall(key);
        var set = {};
        if (Array.isArray(ids)) ids.forEach(function (id) { if (typeof id === 'number') set[id] = true; });
        return set;
    }
    function keepSet(key, set) {
        keep(key, Object.keys(set).filter(function (id) { return set[id]; }).map(Number));
    }
    if (modes.forget) {
        ['liked', 'banned', 'station', 'resume'].forEach(function (key) {
            try { localStorage.removeItem(STORE + key); } catch (err) {}
        });
    }

    // ---- playlists -----------------------------------------------------------------------

    function hashText(text) {
        var h = 2166136261;
        for (var i = 0; i < text.length; i++) { h ^= text.charCodeAt(i); h = Math.imul(h, 16777619); }
        return h >>> 0;
    }
    function random(seed) {
        var a = seed >>> 0;
        return function () {
            a = (a + 0x6D2B79F5) >>> 0;
            var t = a;
            t = Math.imul(t ^ (t >>> 15), t | 1);
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }
    // A channel plays its songs in the order of songs.js, banned songs left out; with a seed, in
    // an order shuffled by the seed and the channel's name, the same every time for the same
    // seed. The liked channel plays the liked songs. A channel left with nothing to play plays
    // the station's other songs, and a listener who banned them all hears them all again.
    function playlistFor(name) {
        var allowed = songs.filter(function (s) { return !banned[s.id]; });
        if (!allowed.length) allowed = songs.slice();
        var list = catalogue.everything.indexOf(name) >= 0
            ? allowed.slice()
            : allowed.filter(function (s) {
                return name === catalogue.likedChannel ? liked[s.id] : s.channels.indexOf(name) >= 0;
            });
        if (!list.length) list = allowed;
        if (modes.seed !== null) {
            var rnd = random(hashText(modes.seed + ':' + name));
            for (var i = list.length - 1; i > 0; i--) {
                var j = Math.floor(rnd() * (i + 1));
                var t = list[i]; list[i] = list[j]; list[j] = t;
            }
        }
        return list;
    }

    // ---- playback state ------------------------------------------------------------------

    var station = null;       // the channel or scene name that plays
    var playlist = [];
    var position = -1;
    var banned = recallSet('banned');
    var liked = recallSet('liked');
    var song = null;
    var songsStarted = 0;
    var songToken = 0;
    var loadedToken = -1;     // the song whose audio the audio element holds
    var songLength = 0;
    var lineStarts = [];
    var currentLine = -1;
    var playing = false;      // what the page shows and intends; the audio follows
    var audioUrl = null;
    var lyricTimer = 0;
    var motions = [];         // animations that run only while a song plays
    var progressMotions = [];
    var history = [];         // what the page showed when, for measuring how far behind a reader is

    var audio = el.audio;
    audio.volume = 0.8;

    // ---- the song that plays, kept for the next page -----------------------------------------

    // A page that is left (its tab or window closed, another page loaded in it) keeps the song
    // that plays and the moment in it; the station opened shortly after in another tab or window
    // goes on with that song from there, on its station. So a listener whose page moves to
    // another window of the same browser profile, as when a player shows its page for logging
    // in and hides it again, loses no song. The station loaded again in the same tab starts
    // afresh, as a page reloaded does. Only the page loaded last hands a song on: one that a
    // newer page replaced while it went on playing is out of date.
    var RESUME_WITHIN_MS = 20000;
    var pageId = performance.timeOrigin + ':' + Math.random();
    var resume = (function () {
        var kept = recall('resume');
        try { localStorage.removeItem(STORE + 'resume'); } catch (err) {}
        keep('latest', pageId);
        var sameTab = false;
        try {
            sameTab = sessionStorage.getItem(STORE + 'tab') !== null;
            sessionStorage.setItem(STORE + 'tab', pageId);
        } catch (err) {}
        if (sameTab || !kept || typeof kept.at !== 'number' || typeof kept.time !== 'number') {
            return null;
        }
        var age = Date.now() - kept.at;
        return age >= 0 && age < RESUME_WITHIN_MS && entries[kept.station] ? kept : null;
    })();
    var songOffset = 0;       // where in the song that plays its audio starts, in seconds
    window.addEventListener('pagehide', function () {
        if (!song || recall('latest') !== pageId) return;
        keep('resume', { station: station, song: song.id, at: Date.now(),
                         time: loadedToken === songToken ? audio.currentTime : songOffset });
    });

    function chooseStation(name) {
        if (name === station) {
            if (!playing) setPlaying(true);
            return;
        }
        if (entries[station]) entries[station].classList.remove('on');
        station = name;
        if (entries[name]) entries[name].classList.add('on');
        el.channel.textContent = name;
        playlist = [];
        position = -1;
        playing = true;
        showPlayState();
        advance();
    }

    // The playlist is made again at every song, as liking and banning change it: the next song
    // is the first after this one in the old order that the new one still has.
    function advance() {
        var old = playlist;
        playlist = playlistFor(station);
        var next = -1;
        for (var k = 1; k <= old.length && next < 0; k++) {
            next = playlist.indexOf(old[(position + k) % old.length]);
        }
        position = Math.max(next, 0);
        var offset = 0;
        if (resume) {
            for (var i = 0; i < playlist.length; i++) {
                if (playlist[i].id === resume.song) {
                    position = i;
                    offset = resume.time;
                }
            }
            resume = null;
        }
        showNote();
        startSong(playlist[position], offset);
    }

    // The liked channel says when it has no liked song to play.
    function showNote() {
        var none = station === catalogue.likedChannel &&
            !songs.some(function (s) { return liked[s.id] && !banned[s.id]; });
        if (el.note.hidden === none) el.note.hidden = !none;
    }

    function remember(what, value) {
        if (history.length >= 5000) history.splice(0, 1000);
        history.push({ t: Date.now(), what: what, value: value });
    }

    function startSong(next, offset) {
        songsStarted++;
        songOffset = offset || 0;
        if (modes.restructureAfter !== null && !restructured && songsStarted > modes.restructureAfter) {
            restructure();
        }
        song = next;
        var token = ++songToken;
        // The old song's audio must not move the new song's lyrics while the new one renders.
        audio.pause();
        clearTimeout(lyricTimer);
        songLength = modes.songLength || synth.naturalLength(song.music);

        el.title.textContent = song.title;
        el.title.title = song.title;
        remember('title', song.title);
        el.artist.textContent = song.artist;
        el.album.textContent = song.album;
        el.cover.src = DEFAULT_COVER;
        el.cover.alt = song.album;
        el['time-total'].textContent = clock(songLength);
        el.like.classList.toggle('liked', !!liked[song.id]);
        showLyrics();
        resetMotion();

        if (!modes.coverStaysDefault) {
            var img = new Image();
            img.src = song.cover;
            img.decode().catch(function () {}).then(function () {
                if (token === songToken) el.cover.src = song.cover;
            });
        }
        renderSong();
        report('song', '');
    }

    // ---- rendering the songs' audio --------------------------------------------------------

    // A song takes a few hundred milliseconds of computing. On the page's own thread that would
    // hold up everything else the page does meanwhile (for the first song, its very loading) and
    // every question a reader of the page asks, so a worker renders; where none can be made, the
    // page renders itself, after the task that started the song.
    var renderer = makeRenderer();
    var renderingToken = -1;  // the song whose render is on its way back from the worker

    function makeRenderer() {
        try {
            var url = URL.createObjectURL(new Blob([synth.workerSource], { type: 'text/javascript' }));
            var worker = new Worker(url);
            worker.onmessage = function (e) {
                var token = renderingToken;
                renderingToken = -1;
                if (token === songToken) loadAudio(e.data.wav);
                else renderSong();
            };
            worker.onerror = function (e) {
                e.preventDefault();
                renderer = null;
                renderingToken = -1;
                if (loadedToken !== songToken) renderSong();
            };
            return worker;
        } catch (err) {
            return null;
        }
    }

    // Renders the song that plays now and loads it into the audio element.
    function renderSong() {
        var token = songToken;
        // A natural-length song keeps its closing chord; a test length cuts the tune off.
        var options = { length: modes.songLength || undefined, seed: song.id };
        if (!renderer) {
            // After this task, so whoever chose the song sees the new facts at once.
            setTimeout(function () {
                if (token === songToken) loadAudio(synth.renderWav(song.music, options).wav);
            }, 0);
            return;
        }
        // One render at a time: a song skipped before its turn is never rendered.
        if (renderingToken >= 0) return;
        renderingToken = token;
        renderer.postMessage({ music: song.music, options: options });
    }

    function loadAudio(wav) {
        if (audioUrl) URL.revokeObjectURL(audioUrl);
        audioUrl = URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
        audio.src = audioUrl;
        // Taken as the start once the audio is known.
        if (songOffset) audio.currentTime = songOffset;
        loadedToken = songToken;
        if (playing) play();
    }

    function clock(seconds) {
        var s = Math.max(0, Math.round(seconds));
        var m = Math.floor(s / 60);
        s %= 60;
        return (m < 10 ? '0' : '') + m + ':' + (s < 10 ? '0' : '') + s;
    }

    function play() {
        var p = audio.play();
        if (p && p.catch) {
            p.catch(function (err) {
                // Refused (a browser that wants a gesture first) or interrupted by a newer song.
                if (err && err.name === 'AbortError') return;
                setPlaying(false);
            });
        }
    }

    function setPlaying(on) {
        if (on === playing) return;
        playing = on;
        showPlayState();
        if (on) {
            // Before the song's audio is ready, the render starts it.
            if (loadedToken === songToken) play();
        } else {
            audio.pause();
        }
        followMotion();
    }

    function showPlayState() {
        el.toggle.className = playing ? names.playing : names.paused;
        el.toggle.title = playing ? '暂停[空格键]' : '播放[空格键]';
        el.app.dataset.state = playing ? 'playing' : 'paused';
    }

    // ---- lyrics --------------------------------------------------------------------------

    // Line k of n starts at length * (k + 1) / (n + 2): a short prelude without a line, then
    // the lines evenly spread, the last one held to the end.
    function showLyrics() {
        var lines = modes.noLyrics || !song.lyrics ? [] : song.lyrics;
        var list = document.createDocumentFragment();
        remember('line', -1);
        lineStarts = lines.map(function (text, k) {
            var li = document.createElement('li');
            li.className = names.sentence;
            li.textContent = text;
            list.appendChild(li);
            return songLength * (k + 1) / (lines.length + 2);
        });
        el.lyrics.replaceChildren(list);
        if (el.lyrics.style.transform) el.lyrics.style.transform = '';
        currentLine = -1;
        el['lyrics-empty'].hidden = lines.length > 0 || modes.noLyrics;
        clearTimeout(lyricTimer);
    }

    function lineAt(t) {
        var k = -1;
        while (k + 1 < lineStarts.length && lineStarts[k + 1] <= t) k++;
        return k;
    }

    function markLine(k) {
        if (k === currentLine) return;
        var items = el.lyrics.children;
        if (items[currentLine]) items[currentLine].className = names.sentence;
        currentLine = k;
        if (items[k]) items[k].className = names.current;
        remember('line', k);
        scrollLyrics();
    }

    // Keeps the current line a little above the middle of the lyrics box.
    function scrollLyrics() {
        var line = el.lyrics.children[currentLine];
        var box = el['lyrics-box'];
        if (!line || !box.clientHeight) return;
        var offset = Math.max(0, Math.round(line.offsetTop - box.clientHeight * 0.4 + line.offsetHeight / 2));
        var transform = offset ? 'translateY(' + -offset + 'px)' : '';
        if (el.lyrics.style.transform !== transform) el.lyrics.style.transform = transform;
    }

    // Marks the line for the audio's time and sleeps until the next line is due. The audio
    // clock is the only time source: pausing it stops the lyrics too.
    function followLyrics() {
        clearTimeout(lyricTimer);
        if (!lineStarts.length || loadedToken !== songToken) return;
        var t = audio.currentTime;
        markLine(lineAt(t));
        if (audio.paused || currentLine + 1 >= lineStarts.length) return;
        var wait = (lineStarts[currentLine + 1] - t) / (audio.playbackRate || 1) * 1000;
        lyricTimer = setTimeout(followLyrics, Math.max(5, wait + 5));
    }

    // ---- motion --------------------------------------------------------------------------

    function makeMotions() {
        if (!modes.motion || !el.spectrum.animate) return;
        var bars = el.spectrum.querySelectorAll('i');
        for (var i = 0; i < bars.length; i++) {
            var a = bars[i].animate([{ transform: 'scaleY(0.25)' }, { transform: 'scaleY(1)' }],
                                    { duration: 380 + 130 * i, iterations: Infinity, direction: 'alternate',
                                      easing: 'ease-in-out', delay: -90 * i });
            a.pause();
            motions.push(a);
        }
    }

    function resetMotion() {
        progressMotions.forEach(function (a) { a.cancel(); });
        progressMotions = [];
        if (!modes.motion || !el['progress-bar'].animate) return;
        var ms = songLength * 1000;
        var bar = el['progress-bar'].animate([{ transform: 'scaleX(0)' }, { transform: 'scaleX(1)' }],
                                             { duration: ms, fill: 'forwards', easing: 'linear' });
        var time = el['time-now'].animate([{ '--t': '0' }, { '--t': String(Math.round(songLength)) }],
                                          { duration: ms, fill: 'forwards', easing: 'linear' });
        bar.pause();
        time.pause();
        progressMotions = [bar, time];
    }

    // Runs the animations exactly while audio advances and the page can be seen.
    function followMotion() {
        var run = playing && !audio.paused && !document.hidden && loadedToken === songToken;
        var at = audio.currentTime * 1000;
        progressMotions.forEach(function (a) {
            a.currentTime = Math.min(at, songLength * 1000);
            if (run) a.play(); else a.pause();
        });
        motions.forEach(function (a) { if (run) a.play(); else a.pause(); });
    }

    // ---- audio events --------------------------------------------------------------------

    audio.addEventListener('playing', function () { followLyrics(); followMotion(); });
    audio.addEventListener('pause', function () { followLyrics(); followMotion(); });
    audio.addEventListener('seeked', function () { followLyrics(); followMotion(); });
    // A cheap guard between the timed wake-ups: it writes nothing unless the line changed.
    audio.addEventListener('timeupdate', function () {
        if (lineStarts.length && loadedToken === songToken && lineAt(audio.currentTime) !== currentLine) {
            followLyrics();
        }
    });
    audio.addEventListener('ended', function () { if (playing) advance(); });
    audio.addEventListener('error', function () {
        // A song that cannot be played is skipped, after a pause so a fault cannot spin.
        var token = songToken;
        setTimeout(function () { if (token === songToken && playing) advance(); }, 2000);
    });
    document.addEventListener('visibilitychange', followMotion);

    // ---- views and commands ---------------------------------------------------------------

    function showView(list) {
        document.documentElement.classList.toggle('view-list', list);
        if (!list) scrollLyrics();
    }

    function act(name) {
        switch (name) {
        case 'toggle': setPlaying(!playing); break;
        case 'next': playing = true; showPlayState(); advance(); break;
        case 'list': showView(true); break;
        case 'player': showView(false); break;
        case 'like':
            liked[song.id] = !liked[song.id];
            keepSet('liked', liked);
            el.like.classList.toggle('liked', liked[song.id]);
            showNote();
            break;
        case 'trash':
            banned[song.id] = true;
            keepSet('banned', banned);
            playing = true;
            showPlayState();
            advance();
            break;
        }
    }

    document.addEventListener('click', function (e) {
        var target = e.target.closest && e.target.closest('[data-act],[data-scene],[data-channel]');
        if (!target) return;
        e.preventDefault();
        if (target.dataset.scene || target.dataset.channel) {
            chooseStation(target.dataset.scene || target.dataset.channel);
            keep('station', station);
            showView(false);
            return;
        }
        act(target.dataset.act);
    });

    document.addEventListener('keydown', function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey) return;
        if (e.key === ' ' || e.key === 'Spacebar') { e.preventDefault(); act('toggle'); }
        else if (e.key === 'ArrowRight') { e.preventDefault(); act('next'); }
    });

    // ---- reports to the serving address (test mode) -----------------------------------------

    // With report=1 the page tells the server it came from about every song it starts and every
    // click it receives, with the state that followed: end-to-end tests learn from it what a
    // player did to the page without a connection of their own to the player's browser. Reports
    // travel on separate requests and may arrive out of order, so each carries the start time of
    // the page load it belongs to and a running number.
    var reportsSent = 0;
    function report(event, on) {
        if (!modes.report) return;
        var s = currentState();
        var q = new URLSearchParams({
            event: event, on: on, load: Math.round(performance.timeOrigin), n: ++reportsSent,
            station: s.station, song: s.songId, playing: s.playing ? 1 : 0, view: s.view
        });
        fetch('report?' + q, { cache: 'no-store' }).catch(function () {});
    }
    // Registered after the station's own click handler, so the state is the one it left.
    document.addEventListener('click', function (e) {
        var target = e.target.closest && e.target.closest('[data-act],[data-scene],[data-channel]');
        report('click', target ? target.dataset.scene || target.dataset.channel || target.dataset.act
                               : e.target.nodeName.toLowerCase());
    });

    // ---- many extra elements (test mode) ----------------------------------------------------

    function addExtra(count) {
        var tags = ['div', 'span', 'a', 'li', 'p', 'em'];
        function block(n, where) {
            var box = document.createElement('div');
            box.className = 'fm-extra';
            box.hidden = true;
            for (var i = 0; i < n; i++) {
                var e = document.createElement(tags[i % tags.length]);
                e.className = 'fm-x fm-x-' + (i % 7);
                e.textContent = 'x' + i;
                box.appendChild(e);
            }
            where(box);
        }
        var before = Math.floor(count / 2);
        block(before, function (box) { document.body.insertBefore(box, document.body.firstChild); });
        block(count - before, function (box) { document.body.appendChild(box); });
    }
    if (modes.extra) addExtra(modes.extra);

    // ---- a busy page (test mode) -----------------------------------------------------------

    // What real service pages do every tenth of a second: a clock, a progress text, and the
    // lyric lines' classes written again, mostly to the values they already have.
    function startBusy() {
        function two(n) { return (n < 10 ? '0' : '') + n; }
        var wall = document.createElement('span');
        wall.className = 'fm-clock';
        el.channel.parentNode.parentNode.insertBefore(wall, el['to-list'].parentNode);
        var progress = document.createElement('span');
        progress.className = 'fm-progress-text';
        el['time-total'].parentNode.insertBefore(progress, el['time-total']);
        setInterval(function () {
            var now = new Date();
            wall.textContent = two(now.getHours()) + ':' + two(now.getMinutes()) + ':' +
                two(now.getSeconds()) + '.' + Math.floor(now.getMilliseconds() / 100);
            var t = audio.currentTime;
            progress.textContent = clock(t) + ' / ' + clock(songLength) + ' · ' +
                Math.round(100 * t / (songLength || 1)) + '%';
            var lines = el.lyrics.children;
            for (var i = 0; i < lines.length; i++) {
                lines[i].className = i === currentLine ? names.current : names.sentence;
            }
        }, 100);
    }
    if (modes.busy) startBusy();

    // ---- start ---------------------------------------------------------------------------

    makeMotions();
    var first = (resume && resume.station) || query.get('scene') || query.get('channel') ||
        recall('station');
    if (typeof first !== 'string' || !entries[first]) first = catalogue.defaultChannel;
    if (!modes.autoplay) {
        playing = false;
        // Show the first song's facts without starting it: choose, then hold.
        station = null;
        chooseStation(first);
        setPlaying(false);
    } else {
        chooseStation(first);
    }

    function ids(set) {
        return songs.filter(function (s) { return set[s.id]; }).map(function (s) { return s.id; });
    }

    // A read-only view of the station for tests and curious users: nothing here changes state.
    function currentState() {
        return {
            station: station,
            songId: song ? song.id : 0,
            title: song ? song.title : '',
            songsStarted: songsStarted,
            playing: playing,
            audioPaused: audio.paused,
            currentTime: audio.currentTime,
            length: songLength,
            lineStarts: lineStarts.slice(),
            currentLine: currentLine,
            restructured: restructured,
            liked: !!(song && liked[song.id]),
            likedSongs: ids(liked),
            bannedSongs: ids(banned),
            note: el.note.hidden ? '' : el.note.textContent,
            view: document.documentElement.classList.contains('view-list') ? 'list' : 'player'
        };
    }
    window.lanqiStation = {
        state: currentState,
        playlist: function (name) { return playlistFor(name).map(function (s) { return s.id; }); },
        // The title and current-line changes so far, oldest first: {t (ms since 1970), what
        // ("title" or "line"), value (the title, or the 0-based line, -1 for none)}.
        history: function () { return history.slice(); },
        modes: modes
    };
})();
