#!/usr/bin/env node
// Prints the song and channel tables of README.md from the station's data, so the README can be
// brought up to date after the data changes:  node station/tools/tables.js
'use strict';
const path = require('path');
const here = path.join(__dirname, '..');
const catalogue = require(path.join(here, 'js/catalogue.js'));
const songs = require(path.join(here, 'js/songs.js'));
const synth = require(path.join(here, 'js/synth.js'));

const clock = (s) => `${Math.floor(s / 60)}:${String(Math.round(s % 60)).padStart(2, '0')}`;
console.log('| id | title | artist | album | cover | lyric lines | natural length |');
console.log('|---|---|---|---|---|---|---|');
songs.forEach((s) => {
    console.log(`| ${s.id} | ${s.title} | ${s.artist} | ${s.album} | \`${s.cover}\` | ` +
                `${s.lyrics ? s.lyrics.length : 'none (instrumental)'} | ${clock(synth.naturalLength(s.music))} |`);
});
console.log();
const playlist = (name) => (name === catalogue.likedChannel
    ? 'the songs liked, in the order of the song table'
    : (catalogue.everything.includes(name) ? songs : songs.filter((s) => s.channels.includes(name)))
        .map((s) => s.id).join(', '));
console.log('| category | channel | songs in playing order (ids) |');
console.log('|---|---|---|');
console.log(`| scene | ${catalogue.scenes.join(', ')} | see below |`);
catalogue.categories.forEach((c) => c.channels.forEach((ch) => console.log(`| ${c.title} | ${ch} | ${playlist(ch)} |`)));
console.log();
console.log('| scene | songs in playing order (ids) |');
console.log('|---|---|');
catalogue.scenes.forEach((sc) => console.log(`| ${sc} | ${playlist(sc)} |`));
