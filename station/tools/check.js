#!/usr/bin/env node
// Checks the station's data before it is committed: every bar of every tune fills its metre,
// the chords cover the tune, lyrics have 8 to 60 lines, titles, albums, artists and covers are
// distinct, and every channel and scene of the catalogue has at least three songs to play.
'use strict';
const path = require('path');
const fs = require('fs');
const here = path.join(__dirname, '..');
const catalogue = require(path.join(here, 'js/catalogue.js'));
const songs = require(path.join(here, 'js/songs.js'));
const synth = require(path.join(here, 'js/synth.js'));

const problems = [];
const distinct = (key) => {
    const seen = new Map();
    songs.forEach((s) => {
        if (seen.has(s[key])) problems.push(`songs ${seen.get(s[key])} and ${s.id} share ${key} "${s[key]}"`);
        seen.set(s[key], s.id);
    });
};
['title', 'album', 'artist', 'cover'].forEach(distinct);

const names = new Set(catalogue.channels.concat(catalogue.scenes));
const reserved = new Set(catalogue.scenes.concat(catalogue.channels, catalogue.categories.map((c) => c.title)));
songs.forEach((s) => {
    const m = s.music;
    const meter = m.meter || 4;
    synth.barLengths(m.melody).forEach((beats, i) => {
        if (Math.abs(beats - meter) > 1e-9) problems.push(`song ${s.id} bar ${i + 1} has ${beats} beats, not ${meter}`);
    });
    const bars = synth.parseMelody(m.melody).beats / meter;
    const chords = synth.parseChords(m.chords, meter).length;
    if (bars % chords !== 0 && chords % bars !== 0) problems.push(`song ${s.id}: ${chords} chord bars for ${bars} tune bars`);
    if (s.lyrics && (s.lyrics.length < 8 || s.lyrics.length > 60)) problems.push(`song ${s.id} has ${s.lyrics.length} lyric lines`);
    (s.lyrics || []).forEach((l) => { if (reserved.has(l.trim())) problems.push(`song ${s.id}: lyric line "${l}" is a catalogue name`); });
    [s.title, s.album, s.artist].forEach((t) => { if (reserved.has(t.trim())) problems.push(`song ${s.id}: "${t}" is a catalogue name`); });
    s.channels.forEach((c) => { if (!names.has(c)) problems.push(`song ${s.id}: unknown channel "${c}"`); });
    if (!fs.existsSync(path.join(here, s.cover))) problems.push(`song ${s.id}: missing ${s.cover}`);
});
if (songs.length < 24) problems.push(`only ${songs.length} songs`);
if (!songs.some((s) => !s.lyrics)) problems.push('no song without lyrics');
names.forEach((c) => {
    if (catalogue.everything.includes(c) || c === catalogue.likedChannel) return;
    const n = songs.filter((s) => s.channels.includes(c)).length;
    if (n < 3) problems.push(`channel "${c}" has ${n} songs`);
});

if (problems.length) {
    problems.forEach((p) => console.error(p));
    process.exit(1);
}
console.log(`${songs.length} songs, ${catalogue.channels.length} channels, ${catalogue.scenes.length} scenes: ok`);
