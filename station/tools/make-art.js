#!/usr/bin/env node
// Draws the station's pictures with ImageMagick: one cover per song (covers/NN.jpg, from the
// song's `art`), the page background (img/bg.jpg) and the default cover that the page shows
// while a song's own cover is not shown yet. The pictures are committed; run this again only
// after changing a song's art or this drawing code:  node station/tools/make-art.js
'use strict';
const { execFileSync } = require('child_process');
const path = require('path');
const fs = require('fs');

const here = path.join(__dirname, '..');
const songs = require(path.join(here, 'js/songs.js'));
const BOLD = 'Noto-Sans-CJK-SC-Bold';
const REGULAR = 'Noto-Sans-CJK-SC';
const S = 300;  // cover size

function rng(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6D2B79F5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function rgba(hex, alpha) {
    const n = parseInt(hex.slice(1), 16);
    return `rgba(${n >> 16},${(n >> 8) & 255},${n & 255},${alpha})`;
}

const r0 = (x) => Math.round(x);

// A layer drawn on its own transparent canvas, blurred, then laid over the picture.
function soft(blur, ...draws) {
    return ['(', '-size', `${S}x${S}`, 'xc:none', ...draws, '-blur', `0x${blur}`, ')', '-composite'];
}
const fill = (c) => ['-fill', c, '-stroke', 'none'];
const stroke = (c, w) => ['-fill', 'none', '-stroke', c, '-strokewidth', String(w)];
const draw = (d) => ['-draw', d];

function ridge(rand, baseY, rough, color, w = S, h = S) {
    const pts = [`0,${h}`];
    let y = baseY;
    for (let x = 0; x <= w; x += w / 12) {
        y = baseY - rand() * rough + rough / 3;
        pts.push(`${r0(x)},${r0(y)}`);
    }
    pts.push(`${w},${h}`);
    return [...fill(color), ...draw('polygon ' + pts.join(' '))];
}

function dots(rand, n, color, rmin, rmax, yMax = S) {
    const out = fill(color);
    for (let i = 0; i < n; i++) {
        const x = r0(rand() * S), y = r0(rand() * yMax), r = rmin + rand() * (rmax - rmin);
        out.push(...draw(`circle ${x},${y} ${x + r.toFixed(1) * 1},${y}`));
    }
    return out;
}

const motifs = {
    mountains: (c, rand) => [
        ...soft(10, ...fill(rgba('#ffffff', 0.7)), ...draw('circle 210,95 210,65')),
        ...ridge(rand, 170, 50, rgba(c[2], 0.55)),
        ...soft(6, ...fill(rgba('#ffffff', 0.45)), ...draw('rectangle 0,185 300,215')),
        ...ridge(rand, 215, 60, rgba(c[0], 0.75)),
        ...ridge(rand, 255, 45, c[0])],
    city: (c, rand) => {
        const out = [...soft(12, ...fill(rgba(c[2], 0.6)), ...draw('circle 90,80 90,45'))];
        for (let x = 0; x < S; x += 26) {
            const h = 70 + rand() * 130;
            out.push(...fill(rgba('#05030f', 0.92)), ...draw(`rectangle ${x},${r0(S - h)} ${x + 24},${S}`));
            for (let y = S - h + 8; y < S - 10; y += 14) {
                for (let wx = x + 4; wx < x + 20; wx += 8) {
                    if (rand() < 0.45) out.push(...fill(rgba(c[2], 0.8)), ...draw(`rectangle ${wx},${r0(y)} ${wx + 3},${r0(y) + 5}`));
                }
            }
        }
        return out;
    },
    plane: (c, rand) => [
        ...soft(8, ...fill(rgba('#ffffff', 0.85)), ...draw('ellipse 70,220 70,22 0,360'), ...draw('ellipse 230,245 90,26 0,360')),
        ...fill('#ffffff'), ...draw('polygon 60,150 245,80 130,175'),
        ...fill('#e8eef3'), ...draw('polygon 130,175 245,80 150,205'),
        ...stroke(rgba(c[2], 0.9), 3), ...draw('stroke-dasharray 8 8 path "M 55,160 Q 20,200 40,260"')],
    lamp: (c, rand) => [
        ...soft(20, ...fill(rgba(c[2], 0.75)), ...draw('circle 170,95 170,30')),
        ...fill('#120c08'), ...draw('rectangle 166,110 174,300'), ...draw('polygon 145,95 195,95 185,80 155,80'),
        ...fill(c[2]), ...draw('rectangle 152,95 188,112'),
        ...dots(rand, 14, rgba(c[1], 0.9), 3, 6)],
    ink: (c, rand) => [
        ...soft(5, ...ridge(rand, 150, 70, rgba(c[1], 0.45))),
        ...soft(3, ...ridge(rand, 205, 55, rgba(c[2], 0.6))),
        ...stroke(c[2], 4), ...draw('line 20,60 140,45'), ...draw('line 140,45 150,52'),
        ...fill('#b3261e'), ...draw('rectangle 250,30 276,56'),
        ...fill(c[0]), ...draw('rectangle 255,35 271,51'),
        ...fill('#b3261e'), ...draw('rectangle 259,39 267,47')],
    road: (c, rand) => {
        const out = [...fill(rgba(c[1], 0.9)), ...draw('polygon 130,110 170,110 300,300 0,300')];
        for (let i = 0; i < 6; i++) {
            const y0 = 115 + i * i * 6.2, y1 = y0 + 4 + i * 3;
            const w0 = 1 + i * 1.5;
            out.push(...fill(c[2]), ...draw(`polygon ${150 - w0},${y0} ${150 + w0},${y0} ${150 + w0 * 1.4},${y1} ${150 - w0 * 1.4},${y1}`));
        }
        out.push(...soft(14, ...fill(rgba(c[2], 0.9)), ...draw('circle 150,90 150,55')));
        return out;
    },
    rain: (c, rand) => {
        const out = [...soft(12, ...fill(rgba('#ffe8a8', 0.7)), ...draw('circle 220,150 220,120'))];
        out.push(...stroke(rgba(c[2], 0.55), 1.5));
        for (let i = 0; i < 70; i++) {
            const x = r0(rand() * 340 - 20), y = r0(rand() * 300), l = 14 + rand() * 16;
            out.push(...draw(`line ${x},${y} ${r0(x - l * 0.3)},${r0(y + l)}`));
        }
        out.push(...fill('#081418'), ...draw('rectangle 0,250 300,300'), ...draw('rectangle 60,170 66,250'));
        return out;
    },
    stars: (c, rand) => [
        ...soft(25, ...fill(rgba(c[2], 0.7)), ...draw('circle 200,200 200,120')),
        ...dots(rand, 90, rgba('#ffffff', 0.85), 0.6, 1.8),
        ...stroke(rgba('#ffffff', 0.8), 2), ...draw('line 150,40 150,120'), ...draw('line 110,80 190,80')],
    bear: (c, rand) => [
        ...fill(rgba(c[2], 1)), ...draw('ellipse 150,330 220,110 0,360'),
        ...fill('#8b5a2b'), ...draw('circle 105,105 105,80'), ...draw('circle 195,105 195,80'), ...draw('circle 150,150 150,85'),
        ...fill('#d9a066'), ...draw('ellipse 150,175 30,22 0,360'),
        ...fill('#2b1a0e'), ...draw('circle 125,140 125,132'), ...draw('circle 175,140 175,132'), ...draw('ellipse 150,166 9,6 0,360')],
    field: (c, rand) => {
        const out = [...soft(10, ...fill(rgba('#ffffff', 0.8)), ...draw('circle 80,90 80,62'))];
        out.push(...ridge(rand, 190, 18, rgba(c[2], 0.55)));
        out.push(...fill(rgba(c[2], 0.95)), ...draw('polygon 0,220 300,205 300,300 0,300'));
        out.push(...stroke(rgba(c[0], 0.9), 3), ...draw('path "M 150,300 Q 170,250 230,212"'));
        return out;
    },
    fog: (c, rand) => {
        const out = [];
        for (let i = 0; i < 9; i++) {
            const x = r0(rand() * 280 + 10), h = 60 + rand() * 80;
            out.push(...fill(rgba(c[2], 0.35 + rand() * 0.3)), ...draw(`polygon ${x},${r0(260 - h)} ${x - 14},260 ${x + 14},260`));
        }
        out.push(...soft(12, ...fill(rgba('#ffffff', 0.8)), ...draw('rectangle 0,150 300,190'), ...draw('rectangle 0,230 300,270')));
        return out;
    },
    film: (c, rand) => {
        const out = [...soft(8, ...fill(rgba(c[2], 0.35)), ...draw('polygon 0,40 300,120 300,180 0,260'))];
        out.push(...fill('#111'), ...draw('rectangle 0,105 300,195'));
        for (let x = 6; x < S; x += 22) {
            out.push(...fill(rgba('#ffffff', 0.75)), ...draw(`roundrectangle ${x},110 ${x + 10},118 2,2`), ...draw(`roundrectangle ${x},182 ${x + 10},190 2,2`));
        }
        for (let x = 10; x < S; x += 72) out.push(...fill(rgba(c[2], 0.55)), ...draw(`rectangle ${x},126 ${x + 60},174`));
        return out;
    },
    letter: (c, rand) => [
        ...fill('#ffffff'), ...draw('rectangle 60,100 240,220'),
        ...stroke(rgba('#c48fb5', 1), 3), ...draw('polyline 60,100 150,170 240,100'),
        ...fill('#ff6b8b'), '-stroke', 'none', ...draw('circle 138,160 138,150'), ...draw('circle 162,160 162,150'),
        ...draw('polygon 128,165 172,165 150,190')],
    tape: (c, rand) => [
        ...fill(c[1]), ...draw('roundrectangle 40,85 260,225 12,12'),
        ...fill('#fdf6e3'), ...draw('rectangle 60,100 240,150'),
        ...fill('#333'), ...draw('roundrectangle 85,160 215,205 20,20'),
        ...fill(c[2]), ...draw('circle 115,182 115,168'), ...draw('circle 185,182 185,168'),
        ...fill('#fff'), ...draw('circle 115,182 115,177'), ...draw('circle 185,182 185,177'),
        ...stroke(c[2], 3), ...draw('line 70,118 230,118'), ...draw('line 70,132 180,132')],
    harbour: (c, rand) => {
        const out = [];
        for (let x = 0; x < S; x += 18) {
            const h = 40 + rand() * 90;
            out.push(...fill('#070d17'), ...draw(`rectangle ${x},${r0(190 - h)} ${x + 16},190`));
        }
        out.push(...fill(rgba(c[1], 1)), ...draw('rectangle 0,190 300,300'));
        out.push(...stroke(rgba(c[2], 0.8), 2));
        for (let i = 0; i < 40; i++) {
            const x = r0(rand() * S), y = r0(195 + rand() * 100);
            out.push(...draw(`line ${x},${y} ${x + r0(4 + rand() * 12)},${y}`));
        }
        return out;
    },
    snow: (c, rand) => [
        ...ridge(rand, 250, 25, rgba(c[1], 1)),
        ...fill(c[2]), ...draw('polygon 80,250 110,150 140,250'), ...draw('polygon 190,255 215,175 240,255'),
        ...dots(rand, 60, rgba('#ffffff', 0.95), 1.5, 3.5),
        ...dots(rand, 25, rgba(c[2], 0.35), 1, 2.5)],
    petals: (c, rand) => {
        const out = [...fill(c[2]), ...draw('roundrectangle 20,190 280,250 10,10')];
        for (let x = 35; x < 270; x += 40) out.push(...fill(rgba('#ffffff', 0.85)), ...draw(`rectangle ${x},200 ${x + 26},222`));
        for (let i = 0; i < 30; i++) {
            const x = r0(rand() * S), y = r0(rand() * 180), a = r0(rand() * 180);
            out.push(...fill(rgba(c[1], 0.9)), ...draw(`ellipse ${x},${y} 7,4 0,360`));
            void a;
        }
        return out;
    },
    sun: (c, rand) => {
        const out = [...fill(rgba('#ffe3a3', 1)), ...draw('circle 150,180 150,90')];
        for (let i = 0; i < 6; i++) out.push(...fill(c[0]), ...draw(`rectangle 0,${150 + i * 9 + i * i} 300,${152 + i * 9 + i * i + i}`));
        out.push(...fill(c[2]), ...draw('rectangle 0,220 300,300'));
        out.push(...stroke(rgba(c[1], 0.7), 2));
        for (let y = 232; y < 300; y += 12) out.push(...draw(`line ${r0(60 + rand() * 40)},${y} ${r0(200 + rand() * 40)},${y}`));
        return out;
    },
    window: (c, rand) => [
        ...soft(18, ...fill(rgba('#fff3c4', 0.9)), ...draw('circle 150,120 150,50')),
        ...stroke(c[2], 10), ...draw('rectangle 60,50 240,230'), ...draw('line 150,50 150,230'), ...draw('line 60,140 240,140'),
        ...dots(rand, 30, rgba('#ffffff', 0.9), 1.5, 3, 230),
        ...fill(c[2]), '-stroke', 'none', ...draw('rectangle 40,230 260,245')],
    dawn: (c, rand) => [
        ...soft(30, ...fill(rgba(c[2], 0.95)), ...draw('ellipse 150,300 220,90 0,360')),
        ...fill(rgba('#ffffff', 0.13)), ...draw('polygon 60,0 100,0 170,300 110,300'), ...draw('polygon 220,0 250,0 200,300 150,300'),
        ...fill('#0b1020'), ...draw('rectangle 144,170 156,300'), ...draw('ellipse 150,160 14,22 0,360')],
    cup: (c, rand) => [
        ...fill(c[2]), ...draw('rectangle 95,150 205,240'), ...draw('ellipse 150,240 55,12 0,360'),
        ...stroke(c[2], 10), ...draw('ellipse 212,190 22,25 -90,90'),
        ...fill('#3b2a1e'), '-stroke', 'none', ...draw('ellipse 150,150 55,12 0,360'),
        ...stroke(rgba('#ffffff', 0.75), 3), ...draw('path "M 130,130 C 115,110 145,95 128,70"'), ...draw('path "M 165,130 C 150,110 180,95 163,70"')],
    table: (c, rand) => [
        ...soft(16, ...fill(rgba(c[2], 0.85)), ...draw('circle 215,120 215,70')),
        ...fill('#2b2b2b'), ...draw('rectangle 0,205 300,300'),
        ...fill('#e9e4da'), ...draw('ellipse 120,215 60,14 0,360'),
        ...fill('#f5efe0'), ...draw('rectangle 210,130 222,205'),
        ...fill(c[2]), ...draw('ellipse 216,120 4,9 0,360')],
    bolt: (c, rand) => {
        const out = [...stroke(rgba(c[2], 0.5), 4)];
        for (let i = 0; i < 8; i++) { const y = r0(40 + i * 30); out.push(...draw(`line 0,${y} ${r0(60 + rand() * 60)},${y}`)); }
        out.push(...fill(c[2]), '-stroke', 'none', ...draw('polygon 170,30 95,165 145,165 120,275 210,125 158,125 195,30'));
        return out;
    },
    radio: (c, rand) => {
        const out = [...stroke(c[2], 3), ...draw('line 200,95 245,35'),
                     ...fill(c[2]), '-stroke', 'none', ...draw('roundrectangle 45,95 255,235 14,14'),
                     ...fill(c[1]), ...draw('rectangle 160,115 235,150')];
        for (let y = 125; y < 225; y += 12) {
            for (let x = 65; x < 145; x += 12) out.push(...fill(rgba('#000000', 0.45)), ...draw(`circle ${x},${y} ${x + 3},${y}`));
        }
        out.push(...fill('#222'), ...draw('circle 180,195 180,178'), ...draw('circle 222,195 222,185'));
        return out;
    },
    chat: (c, rand) => [
        ...fill('#ffffff'), ...draw('roundrectangle 40,70 200,140 18,18'), ...draw('polygon 70,138 95,138 62,165'),
        ...fill(c[2]), ...draw('roundrectangle 100,165 260,235 18,18'), ...draw('polygon 220,233 240,233 250,258'),
        ...fill(rgba(c[2], 0.9)), ...draw('circle 90,105 90,98'), ...draw('circle 120,105 120,98'), ...draw('circle 150,105 150,98'),
        ...fill('#ffffff'), ...draw('circle 150,200 150,193'), ...draw('circle 180,200 180,193'), ...draw('circle 210,200 210,193')],
    book: (c, rand) => [
        ...soft(14, ...fill(rgba('#fff6dd', 0.9)), ...draw('polygon 150,0 300,0 300,120')),
        ...fill('#ffffff'), ...draw('polygon 150,120 45,100 45,220 150,240'), ...draw('polygon 150,120 255,100 255,220 150,240'),
        ...stroke(rgba(c[2], 0.6), 2), ...draw('line 60,130 135,142'), ...draw('line 60,150 135,162'), ...draw('line 60,170 135,182'),
        ...draw('line 165,142 240,130'), ...draw('line 165,162 240,150'), ...draw('line 165,182 240,170'),
        ...stroke(c[2], 3), ...draw('line 150,120 150,240')],
    bulb: (c, rand) => [
        ...soft(22, ...fill(rgba(c[2], 0.9)), ...draw('circle 150,170 150,95')),
        ...stroke('#888', 3), ...draw('line 150,0 150,120'),
        ...fill('#555'), '-stroke', 'none', ...draw('rectangle 138,118 162,138'),
        ...fill(c[2]), ...draw('circle 150,168 150,138')],
    sea: (c, rand) => {
        const out = [...soft(8, ...fill(rgba('#ffffff', 0.9)), ...draw('circle 220,80 220,55')),
                     ...fill(rgba(c[0], 0.85)), ...draw('rectangle 0,180 300,300')];
        out.push(...stroke(rgba(c[2], 0.8), 2));
        for (let y = 195; y < 300; y += 16) out.push(...draw(`path "M 0,${y} Q 37,${y - 8} 75,${y} T 150,${y} T 225,${y} T 300,${y}"`));
        out.push(...fill('#f5f7fa'), '-stroke', 'none', ...draw('polygon 50,180 56,130 62,130 68,180'), ...fill('#ffcc55'), ...draw('rectangle 54,122 64,132'));
        return out;
    }
};

function cover(song) {
    const a = song.art;
    const c = a.colors;
    const rand = rng(song.id * 7919);
    const out = path.join(here, song.cover);
    const args = ['-size', `${S}x${S}`, '-define', 'gradient:angle=160', `gradient:${c[0]}-${c[1]}`,
                  ...motifs[a.motif](c, rand),
                  // A dark band at the foot carries the album and artist names.
                  ...soft(10, ...fill(rgba('#000000', 0.55)), ...draw('rectangle -20,262 320,320')),
                  '-stroke', 'none', '-fill', '#ffffff', '-font', BOLD, '-pointsize', '19', '-gravity', 'southwest',
                  '-annotate', '+16+22', song.album,
                  '-font', REGULAR, '-pointsize', '11', '-fill', rgba('#ffffff', 0.8), '-annotate', '+17+8', song.artist,
                  '-quality', '86', '-strip', out];
    execFileSync('convert', args);
}

function background() {
    const W = 1600, H = 900;
    const rand = rng(20240601);
    const layer = (baseY, rough, color, blur) => {
        const pts = [`0,${H}`];
        for (let x = 0; x <= W; x += W / 28) {
            const y = baseY - rand() * rough + Math.sin(x / 210) * rough * 0.4;
            pts.push(`${r0(x)},${r0(y)}`);
        }
        pts.push(`${W},${H}`);
        return ['(', '-size', `${W}x${H}`, 'xc:none', '-fill', color, '-draw', 'polygon ' + pts.join(' '),
                '-blur', `0x${blur}`, ')', '-composite'];
    };
    const mist = (y, h, alpha) => ['(', '-size', `${W}x${H}`, 'xc:none', '-fill', `rgba(230,238,244,${alpha})`,
                                   '-draw', `rectangle 0,${y} ${W},${y + h}`, '-blur', '0x30', ')', '-composite'];
    execFileSync('convert', [
        '-size', `${W}x${H}`, 'gradient:#1c2f44-#a9bccb',
        '(', '-size', `${W}x${H}`, 'xc:none', '-fill', 'rgba(255,226,180,0.55)', '-draw', 'circle 1120,330 1120,250',
        '-blur', '0x60', ')', '-composite',
        ...layer(470, 120, 'rgba(120,146,168,0.75)', 6),
        ...mist(470, 90, 0.45),
        ...layer(560, 130, 'rgba(76,102,126,0.9)', 3),
        ...mist(600, 80, 0.35),
        ...layer(680, 110, 'rgba(44,64,84,0.97)', 2),
        ...mist(720, 60, 0.25),
        ...layer(790, 80, '#18283a', 1),
        '-quality', '82', '-strip', path.join(here, 'img/bg.jpg')]);
}

function defaultCover() {
    const dir = path.join(here, 'player/static/css/image_fm_new');
    fs.mkdirSync(dir, { recursive: true });
    const grooves = [];
    for (let r = 60; r < 128; r += 5) grooves.push('-draw', `circle 150,150 ${150 + r},150`);
    execFileSync('convert', [
        '-size', `${S}x${S}`, 'radial-gradient:#3a4c5e-#161f29',
        '-fill', '#101214', '-draw', 'circle 150,150 280,150',
        '-fill', 'none', '-stroke', 'rgba(255,255,255,0.07)', '-strokewidth', '1', ...grooves,
        '-stroke', 'rgba(255,255,255,0.18)', '-strokewidth', '2', '-draw', 'arc 40,40 260,260 200,250',
        '-stroke', 'none', '-fill', '#f2a65a', '-draw', 'circle 150,150 198,150',
        '-fill', '#101214', '-draw', 'circle 150,150 155,150',
        '-fill', '#ffffff', '-font', BOLD, '-pointsize', '15', '-gravity', 'center', '-annotate', '+0-20', '岚栖FM',
        '-quality', '88', '-strip', path.join(dir, 'album-default.jpg')]);
}

const only = process.argv[2];
if (!only || only === 'covers') songs.forEach(cover);
if (!only || only === 'bg') background();
if (!only || only === 'default') defaultCover();
console.log('pictures drawn');
