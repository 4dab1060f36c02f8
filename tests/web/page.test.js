// Runs fcw.html in a real browser (Chromium, headless, driven by puppeteer-core), opened
// from disk with file://, on real files chosen through its file inputs or dropped on it,
// and compares what the page shows and what it lets the user download (each turned file,
// and the ZIP of them all): for the cases of tests/cases.txt that a page can run, with
// what the case says; for the page's own (several files, folders, drops, a read that
// fails), with what the POSIX build prints and leaves on disk for the same files.
// Screenshots at desktop and phone size go to SHOTS_DIR. FIXTURES_DIR holds the fixtures
// of the case tables, OUTPUTS_DIR what each case must print (tests/lib.sh's make_fixtures
// and write_outputs).
// usage: node page.test.js FCW_HTML POSIX_FCW CHROMIUM WORK_DIR SHOTS_DIR FIXTURES_DIR OUTPUTS_DIR

"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const {spawnSync} = require("child_process");
const puppeteer = require("puppeteer-core");

const [page_path, posix_fcw, chromium, work, shots, fixtures, outputs] = process.argv.slice(2);
const page_url = "file://" + path.resolve(page_path);
let passed = 0;
let failed = 0;
function check(name, ok, detail = "") {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        console.log(`FAIL: ${name}${detail ? ` (${detail})` : ""}`);
    }
}
const same = (a, b) => a !== null && b !== null && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The page's masking of shown names, as the tool's terminal masking is written out in the README.
const masked = (name) => name.replace(/[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/g, "?");

// The fixtures of the case tables, by name; and the sample cube of examples/.
const fixture = (name) => fs.readFileSync(path.join(fixtures, name));
const cube = fs.readFileSync(path.join(__dirname, "../../examples/cube.3d"));
const big = fixture("over"); // 4,000 records and one of an unknown kind behind them
const corrupt = fixture("bad");
const one = fixture("one");

// The cases of tests/cases.txt that the page can run, as {id, name, before, status,
// output, after}: those whose tags it has (it is a screen, and names have case there; a
// browser saves a download whose name ends in a full stop without it, so no dotend), and
// whose one argument is the name of one of their files (not in a folder), which is then
// the file chosen. The other files of a case are not the page's: it never sees them. The
// table program reads and checks the table, and gives its names and what each case must
// print as text.
const pageTags = new Set(["screen", "case", "lfn", "ctlnames", "utf-8"]);
function tableCases() {
    const python = fs.existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const program = spawnSync(python, [path.join(__dirname, "../tables.py"), "page", "--tags", [...pageTags].join(" "),
                                                   "--fixtures", fixtures], {encoding: "utf8"});
    if (program.status !== 0) {
        throw new Error(`tests/tables.py page: ${program.stderr || program.error}`);
    }
    const cases = [];
    for (const c of JSON.parse(program.stdout)) {
        const files = (list) => new Map(list.map((f) => [f.name, f.what]));
        const name = c.args.length === 1 && c.args[0] !== "" ? c.args[0] : null;
        const made = files(c.before);
        if (name !== null && !name.includes("/") && made.has(name) && !["dir", "fifo"].includes(made.get(name)) &&
            !made.get(name).startsWith("link:")) {
            const after = files(c.after);
            cases.push({id: c.id, name, before: fixture(made.get(name)), status: c.status, output: c.output,
                        after: after.has(name) ? fixture(after.get(name)) : null});
        }
    }
    return cases;
}

// Lays out files, [[path, bytes], ...], under a fresh folder; returns the folder.
function writeTree(files, prefix = "tree-") {
    const dir = fs.mkdtempSync(path.join(work, prefix));
    for (const [file, bytes] of files) {
        fs.mkdirSync(path.dirname(path.join(dir, file)), {recursive: true});
        fs.writeFileSync(path.join(dir, file), bytes);
    }
    return dir;
}

// The POSIX build's answer for each file of a tree, run in the file's own folder with
// its own name, as the page runs it: its output, status and the bytes it leaves.
function posixTree(files) {
    const dir = writeTree(files, "posix-");
    return new Map(files.map(([file]) => {
        const run = spawnSync(posix_fcw, [path.basename(file)], {cwd: path.dirname(path.join(dir, file))});
        return [file, {output: run.stdout.toString("utf8"), status: run.status, bytes: fs.readFileSync(path.join(dir, file))}];
    }));
}
const posix = (name, bytes) => posixTree([[name, bytes]]).get(name);
const bannerOf = (output) => output.slice(0, output.indexOf("\n\n") + 2);

// What a row must say of a run, in Japanese and English, from the POSIX build's messages.
function words(want, unreadable = false) {
    if (unreadable) {
        return ["読み込めませんでした", "Could not be read"];
    }
    if (want.status === 0) {
        const n = /^(\d+) 個のポリゴンを表裏反転しました\.$/m.exec(want.output)[1];
        return [`${n} 個のポリゴンを表裏反転しました`, `Turned over ${n} polygon${n === "1" ? "" : "s"}`];
    }
    if (want.output.includes("をオープンできません")) {
        return ["開けませんでした", "Cannot be opened"];
    }
    return ["正しいモデルではありません", "not a sound model"];
}

// A stored ZIP read entry by entry, each checked against its local header and its
// CRC-32 by zlib (not the page's code).
function readZip(zip) {
    const end = zip.length - 22;
    const fail = (why) => ({entries: [], error: why});
    if (end < 0 || zip.readUInt32LE(end) !== 0x06054b50) {
        return fail("no end record");
    }
    const count = zip.readUInt16LE(end + 10);
    const size = zip.readUInt32LE(end + 12);
    let at = zip.readUInt32LE(end + 16);
    if (at + size !== end || zip.readUInt16LE(end + 8) !== count) {
        return fail("central directory not where the end record says");
    }
    const entries = [];
    let next = 0;
    for (let i = 0; i < count; ++i) {
        if (zip.readUInt32LE(at) !== 0x02014b50) {
            return fail(`entry ${i}: no central header`);
        }
        const nameLength = zip.readUInt16LE(at + 28);
        const extra = zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
        const local = zip.readUInt32LE(at + 42);
        const name = zip.subarray(at + 46, at + 46 + nameLength);
        const fields = zip.subarray(at + 6, at + 32);
        if (local !== next || zip.readUInt32LE(local) !== 0x04034b50 || !same(zip.subarray(local + 4, local + 30), fields) ||
            !same(zip.subarray(local + 30, local + 30 + nameLength), name)) {
            return fail(`entry ${i}: local header differs from the central one, or is not next`);
        }
        const stored = zip.readUInt32LE(at + 20);
        const start = local + 30 + nameLength + zip.readUInt16LE(local + 28);
        const data = zip.subarray(start, start + stored);
        entries.push({name: name.toString("utf8"), flags: zip.readUInt16LE(at + 8), method: zip.readUInt16LE(at + 10),
                      time: zip.readUInt16LE(at + 12), date: zip.readUInt16LE(at + 14), size: zip.readUInt32LE(at + 24),
                      crcOk: zip.readUInt32LE(at + 16) === zlib.crc32(data), data});
        next = start + stored;
        at += 46 + nameLength + extra;
    }
    return next === end - size ? {entries} : fail("bytes between the entries and the central directory");
}

// The ZIP must hold the files the POSIX build turned, at their paths, byte for byte, in
// the order given, with fixed times; and a ZIP reader of its own (cmake's, libarchive)
// must unpack the same files.
function checkZip(label, zip, want, by = "the POSIX build") {
    check(`${label}: a ZIP was downloaded`, zip !== null);
    if (zip === null) {
        return;
    }
    const {entries, error} = readZip(zip);
    check(`${label}: the ZIP reads as a stored ZIP`, !error, error);
    check(`${label}: ZIP entries at the paths of the turned files`,
          JSON.stringify(entries.map((e) => e.name)) === JSON.stringify(want.map(([p]) => p)),
          `${JSON.stringify(entries.map((e) => e.name))} against ${JSON.stringify(want.map(([p]) => p))}`);
    for (const [file, bytes] of want) {
        const e = entries.find((x) => x.name === file);
        check(`${label}: ${JSON.stringify(file)} in the ZIP as ${by} leaves it`, e && same(e.data, bytes) && e.size === bytes.length);
        check(`${label}: ${JSON.stringify(file)} stored, its CRC-32 right, a fixed time, a UTF-8 name`,
              e && e.method === 0 && e.crcOk && e.time === 0 && e.date === 0x21 && e.flags === 0x0800,
              e && JSON.stringify({method: e.method, crcOk: e.crcOk, time: e.time, date: e.date, flags: e.flags}));
    }
    const dir = fs.mkdtempSync(path.join(work, "unzip-"));
    fs.writeFileSync(path.join(dir, "all.zip"), zip);
    fs.mkdirSync(path.join(dir, "out"));
    const unzip = spawnSync("cmake", ["-E", "tar", "xf", "../all.zip"], {cwd: path.join(dir, "out")});
    check(`${label}: the ZIP unpacks with another reader`, unzip.status === 0, String(unzip.stderr));
    for (const [file, bytes] of want) {
        const out = path.join(dir, "out", file);
        check(`${label}: ${JSON.stringify(file)} unpacked as ${by} leaves it`, fs.existsSync(out) && same(fs.readFileSync(out), bytes));
    }
}

(async () => {
    const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", `--user-data-dir=${path.join(work, "profile")}`];
    // Chromium will not start as root with its sandbox; a user's browser keeps it.
    if (process.getuid && process.getuid() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({executablePath: chromium, args});

    // A fresh page from file://, with the requests it makes counted; before, when given,
    // runs in it ahead of the page's own script.
    async function open(before, viewport, url = page_url) {
        const page = await browser.newPage();
        if (viewport) {
            await page.setViewport(viewport);
        }
        const requests = [];
        page.on("request", (r) => requests.push(r.url()));
        const client = await page.createCDPSession();
        if (before) {
            await page.evaluateOnNewDocument(before);
        }
        await page.goto(url);
        return {page, client, requests: url === page_url ? requests : requests.filter((u) => u !== url)};
    }
    async function close(label, view) {
        await view.page.close();
        const network = view.requests.filter((u) => u !== view.page.url()).filter((u) => !u.startsWith("file:") && !u.startsWith("blob:") && !u.startsWith("data:"));
        check(`${label}: nothing sent anywhere`, network.length === 0, network.join(" "));
    }
    // Waits until the page has rows rows and is no longer busy.
    async function settled(view, rows) {
        await view.page.waitForFunction((n) => document.body.dataset.busy === "no" && document.querySelectorAll("#results li").length === n,
                                        {timeout: 30000}, rows).catch(() => {});
    }
    // Clicks a link as a user does and returns the file the browser saved: the name it
    // gave it (its own, which replaces the controls of a name) and its bytes.
    async function download(view, link) {
        const dir = fs.mkdtempSync(path.join(work, "downloads-"));
        await view.client.send("Browser.setDownloadBehavior", {behavior: "allowAndName", downloadPath: dir, eventsEnabled: true});
        let name = null;
        const done = new Promise((resolve) => {
            const begin = (e) => { name = e.suggestedFilename; };
            const progress = (e) => {
                if (e.state !== "inProgress") {
                    view.client.off("Browser.downloadWillBegin", begin);
                    view.client.off("Browser.downloadProgress", progress);
                    resolve(e);
                }
            };
            view.client.on("Browser.downloadWillBegin", begin);
            view.client.on("Browser.downloadProgress", progress);
        });
        await link.click();
        const end = await Promise.race([done, sleep(10000).then(() => ({state: "none"}))]);
        // Chromium starts at most 10 downloads a second from a frame and drops the rest.
        await sleep(120);
        return end.state === "completed" ? {name, bytes: fs.readFileSync(path.join(dir, end.guid))} : null;
    }
    // The rows as the page has them, with each offered file downloaded.
    async function rowsOf(view) {
        const rows = await view.page.$$eval("#results li", (lis) => lis.map((li) => ({
            file: li.dataset.file, status: li.dataset.status, outcome: li.dataset.outcome,
            path: li.querySelector(".path").textContent, text: li.querySelector(".what").textContent,
            link: li.querySelector("a.result") && {download: li.querySelector("a.result").download,
                                                   text: li.querySelector("a.result").textContent},
            messages: li.querySelector("pre.messages").textContent,
            live: li.closest("[aria-live]") && li.closest("[aria-live]").getAttribute("aria-live"),
        })));
        const links = await view.page.$$("#results li");
        for (const [i, row] of rows.entries()) {
            const link = await links[i].$("a.result");
            row.saved = link ? await download(view, link) : null;
            row.got = row.saved && row.saved.bytes;
        }
        return rows;
    }
    // As shown: innerText is the text as laid out, so the three blanks of the banner must
    // stay three on the screen too.
    const bannerShown = (view) => view.page.$eval("#banner", (e) => e.innerText);
    const zipOf = async (view) => {
        const link = await view.page.$("a#all:not([hidden])");
        const saved = link && await download(view, link);
        check("the ZIP saved as fcw-results.zip", !link || (saved && saved.name === "fcw-results.zip"), saved && saved.name);
        return saved && saved.bytes;
    };

    // Each row against the POSIX build's run on the same file: in the order of want,
    // [[path, posix], ...], its path, status and words, the tool's messages after the
    // banner (shown once, above the rows), and the turned file under its own name.
    function checkRows(label, rows, banner, want, unreadable = [], by = "the POSIX build") {
        check(`${label}: one row per file, in order`, JSON.stringify(rows.map((r) => r.file)) === JSON.stringify(want.map(([p]) => p)),
              `${JSON.stringify(rows.map((r) => r.file))} against ${JSON.stringify(want.map(([p]) => p))}`);
        check(`${label}: the banner shown once, as ${by} prints it`,
              want.length === 0 || banner === bannerOf(want[0][1].output).trim(), JSON.stringify(banner));
        for (const [file, w] of want) {
            const row = rows.find((r) => r.file === file);
            const name = path.basename(file);
            const at = `${label}: ${JSON.stringify(file)}`;
            if (!row) {
                check(`${at}: has a row`, false);
                continue;
            }
            check(`${at}: data-status is the run's exit status`, row.status === String(w.status), `${row.status} against ${w.status}`);
            const banner_and_messages = bannerOf(w.output) + row.messages;
            if (unreadable.includes(file)) {
                const failedRead = w.output.replace(/^\d+ (?=バイト読み込みました\.$)/m, "0 ");
                check(`${at}: the tool's messages of a read that fails, and the browser's error`,
                      banner_and_messages.startsWith(failedRead) && /NotReadableError/.test(row.messages), JSON.stringify(row.messages));
            } else {
                check(`${at}: the tool's messages as ${by} prints them`, banner_and_messages === w.output,
                      JSON.stringify(row.messages) + " against " + JSON.stringify(w.output));
            }
            check(`${at}: the banner not repeated in the row`, !row.messages.includes("Facewend"));
            const [ja, en] = words(w, unreadable.includes(file));
            check(`${at}: says what happened, in Japanese and English`, row.text.includes(ja) && row.text.includes(en), row.text);
            check(`${at}: the path shown masked`, row.path === masked(file), JSON.stringify(row.path));
            check(`${at}: in the live region`, row.live === "polite", String(row.live));
            const offer = w.status === 0 && !unreadable.includes(file);
            check(`${at}: a link exactly when the run ends with status 0`, Boolean(row.link) === offer);
            if (offer && row.link) {
                check(`${at}: offered under its own name, shown masked`, row.link.download === name && row.link.text === masked(name),
                      JSON.stringify(row.link));
                check(`${at}: downloaded as ${by} leaves it`, same(row.got, w.bytes));
                check(`${at}: saved under its own name`, row.saved && (row.saved.name === name || name !== masked(name)),
                      row.saved && row.saved.name);
            }
        }
    }

    // Each case of cases.txt that a page can run: its file chosen through the file input;
    // the page must give it a row as the case says (its status, its messages after the
    // banner, shown once above the rows; its words, and its path masked), offer the
    // turned file under its own name with the bytes the case leaves, and a ZIP of it, or
    // nothing after a status that is not 0.
    for (const c of tableCases()) {
        const dir = writeTree([[c.name, c.before]], "case-");
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(path.join(dir, c.name));
        await settled(view, 1);
        checkRows(c.id, await rowsOf(view), await bannerShown(view), [[c.name, {output: c.output, status: c.status, bytes: c.after}]],
                  [], "the case");
        const zip = await zipOf(view);
        if (c.status === 0) {
            checkZip(c.id, zip, [[c.name, c.after]], "the case");
        } else {
            check(`${c.id}: no ZIP offered when nothing was turned over`, zip === null);
        }
        await close(c.id, view);
    }

    // Several files chosen together through the file input: a row for each, as the POSIX
    // build runs it, one run after another, each turned file offered under its own name
    // with the bytes the POSIX build leaves, nothing for the others; and the ZIP of them all.
    {
        const label = "several files at once";
        const files = [["ONE.3d", cube], ["TWO.3D", corrupt], ["THREE.3d", big.subarray(0, 600)], ["cube", cube]];
        const dir = writeTree(files, "chosen-");
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(...files.map(([name]) => path.join(dir, name)));
        await settled(view, files.length);
        const want = Array.from(posixTree(files));
        checkRows(label, await rowsOf(view), await bannerShown(view), want);
        checkZip(label, await zipOf(view), want.filter(([, w]) => w.status === 0).map(([p, w]) => [p, w.bytes]));
        await close(label, view);
    }

    // A folder of models with subfolders and other files beside them: every .3d and .3D
    // file in it is one run, under its own name, and its row and the ZIP have it at its
    // path. A second folder has names with controls: masked in the rows, kept in the ZIP.
    const tree = [
        ["models/A.3d", cube],
        ["models/notes.txt", Buffer.from("not a model\n")],
        ["models/sub/BAD.3d", corrupt],
        ["models/sub/C.3d", big.subarray(0, 600)],
        ["models/sub/README", cube],
        ["models/sub/deeper/D.3D", big],
        ["models/sub/deeper/E.3d", Buffer.alloc(0)],
        ["models/sub/deeper/QuarnTankerTypeBFinalRevisedSecondCopyOfTheCopy.3d", cube],
        ["odd/ctl\x1b[2J/F.3d", one],
        ["odd/rtl\u202e/G.3d", cube],
        ["odd/H.3d", one],
        ["L.3d", one],
    ];
    const root = writeTree(tree);
    const byPath = (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
    const models = (prefix) => Array.from(posixTree(tree)).filter(([p]) => p.startsWith(prefix) && /\.3d$/i.test(p)).sort(byPath);
    const inModels = models("models/");
    const turnedOf = (want) => want.filter(([, w]) => w.status === 0).map(([p, w]) => [p, w.bytes]);
    let folderZip = null;
    for (const folder of ["models", "odd"]) {
        const label = `the folder ${folder} chosen`;
        const want = models(folder + "/");
        const view = await open();
        await (await view.page.$("input#folder")).uploadFile(path.join(root, folder));
        await settled(view, want.length);
        checkRows(label, await rowsOf(view), await bannerShown(view), want);
        const zip = await zipOf(view);
        checkZip(label, zip, turnedOf(want));
        folderZip = folderZip || zip;
        await close(label, view);
    }

    // Dropped on the page: Chromium's own drag and drop (Input.dispatchDragEvent with the
    // paths on disk), as a user's drop from a file manager, the page opened from file://.
    async function drop(view, paths) {
        const data = {items: [], files: paths, dragOperationsMask: 1};
        for (const type of ["dragEnter", "dragOver", "drop"]) {
            await view.client.send("Input.dispatchDragEvent", {type, x: 200, y: 300, data});
        }
    }
    let dropped = null;
    {
        // The files' times change between the two: the ZIP's bytes must not.
        const later = new Date(Date.now() + 3600e3);
        for (const [file] of tree) {
            fs.utimesSync(path.join(root, file), later, later);
        }
        const view = await open();
        await drop(view, [path.join(root, "models")]);
        await settled(view, inModels.length);
        checkRows("a folder dropped", await rowsOf(view), await bannerShown(view), inModels);
        const zip = await zipOf(view);
        check("a folder dropped: its ZIP byte for byte that of the same folder chosen", same(zip, folderZip));

        // A second drop on the same page, a subfolder and a file: more rows, one ZIP.
        const inSub = models("models/sub/").map(([p, w]) => [p.slice("models/".length), w]).sort(byPath);
        const loose = models("L.3d");
        await drop(view, [path.join(root, "models/sub"), path.join(root, "L.3d")]);
        const all = [...inModels, ...inSub, ...loose];
        await settled(view, all.length);
        checkRows("a subfolder and a file dropped next", await rowsOf(view), await bannerShown(view), all);
        checkZip("a subfolder and a file dropped next", await zipOf(view), turnedOf(all));
        const runs = await view.page.evaluate(() => document.body.dataset.runs);
        check("two drops: a run for each model", runs === String(all.length), runs);
        dropped = all.length;
        await close("two drops", view);
    }

    // Chromium's file system handles leave out the entries whose names hold controls (the
    // folder chosen through the input has them): the rest of the folder is still run.
    {
        const view = await open();
        await drop(view, [path.join(root, "odd")]);
        await settled(view, 1);
        const rows = await rowsOf(view);
        checkRows("the folder odd dropped", rows.filter((r) => r.file === "odd/H.3d"), await bannerShown(view), models("odd/H.3d"));
        await close("the folder odd dropped", view);
    }

    // Screenshots of a page with the rows of those drops, at desktop and phone size (as a
    // phone shows it: its own width, touch, the page's viewport), one row's messages open;
    // the rows come first on the screen, and nothing is wider than it.
    for (const [label, viewport] of [["desktop-1280x800", {width: 1280, height: 800}],
                                     ["phone-390x844", {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true}]]) {
        const view = await open(null, viewport);
        await drop(view, [path.join(root, "models"), path.join(root, "models/sub"), path.join(root, "L.3d")]);
        await settled(view, dropped);
        await view.page.evaluate(() => { document.querySelector("#results li:nth-child(2) details").open = true; });
        fs.mkdirSync(shots, {recursive: true});
        const file = path.join(shots, `${label}.png`);
        await view.page.screenshot({path: file});
        check(`${label}: screenshot written`, fs.existsSync(file) && fs.statSync(file).size > 1000);
        const layout = await view.page.evaluate(() => ({
            wide: document.documentElement.scrollWidth, width: window.innerWidth,
            row: document.querySelector("#results li").getBoundingClientRect().top,
            about: document.querySelector("#about").getBoundingClientRect().top,
            all: document.querySelector("#all").getBoundingClientRect().bottom,
        }));
        // (A phone widens its layout to the page's content, so the screen's own width is the measure.)
        check(`${label}: nothing wider than the screen`, layout.wide <= viewport.width && layout.width === viewport.width,
              JSON.stringify(layout));
        check(`${label}: the first row and the ZIP link on the first screen, the explanations after the rows`,
              layout.row < viewport.height && layout.all < viewport.height && layout.about > layout.row, JSON.stringify(layout));
        await close(label, view);
    }

    // Without getAsFileSystemHandle (as in browsers other than Chromium) the page falls back
    // on webkitGetAsEntry() and the dropped File. From file://, Chromium's entries fail with
    // EncodingError: the folder gets a row saying it could not be read, and the dropped
    // file is still run, from the dropped File.
    {
        const view = await open(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
        await drop(view, [path.join(root, "models"), path.join(root, "L.3d")]);
        await settled(view, 2);
        const rows = await rowsOf(view);
        const folder = rows.find((r) => r.file === "models") || {};
        check("no file system handles: the folder's row says it could not be read",
              folder.outcome === "unreadable" && folder.status === undefined && /could not be read/.test(folder.text) &&
              /EncodingError/.test(folder.messages), JSON.stringify(folder));
        checkRows("no file system handles", rows.filter((r) => r.file !== "models"), await bannerShown(view), models("L.3d"));
        await close("no file system handles", view);
    }

    // The same from a page served over http, where Chromium's entries can be read: the
    // page walks the dropped folder through webkitGetAsEntry(), as in other browsers.
    {
        const http = require("http");
        const html = fs.readFileSync(page_path);
        const server = http.createServer((request, response) => {
            response.writeHead(200, {"Content-Type": "text/html; charset=utf-8"});
            response.end(html);
        });
        await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
        const url = `http://127.0.0.1:${server.address().port}/fcw.html`;
        const view = await open(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; }, null, url);
        const want = [...inModels, ...models("L.3d")];
        await drop(view, [path.join(root, "models"), path.join(root, "L.3d")]);
        await settled(view, want.length);
        checkRows("entries of a page over http", await rowsOf(view), await bannerShown(view), want);
        checkZip("entries of a page over http", await zipOf(view), turnedOf(want));
        const requests = view.requests.length;
        await close("entries of a page over http", view);
        check("entries of a page over http: no request but the page's own", requests === 0, String(requests));
        server.close();
    }

    // A read that fails (the browser refuses the file, as when it is gone from the disk):
    // its row says so with the tool's messages of a failed read, the other files are run,
    // and the page is not left busy.
    {
        const files = [["ONE.3d", cube], ["GONE.3d", cube], ["TWO.3d", corrupt]];
        const dir = writeTree(files, "chosen-");
        const view = await open(() => {
            const read = Blob.prototype.arrayBuffer;
            File.prototype.arrayBuffer = function () {
                return this.name === "GONE.3d"
                    ? Promise.reject(new DOMException("The file could not be read.", "NotReadableError")) : read.call(this);
            };
        });
        await (await view.page.$("input#files")).uploadFile(...files.map(([name]) => path.join(dir, name)));
        await settled(view, files.length);
        // The POSIX build's messages for a read that fails are those for a corrupt file
        // with 0 bytes read (the fault tests of the POSIX suites show them).
        const want = Array.from(posixTree(files)).map(([p, w]) => [p, p === "GONE.3d" ? posix(p, corrupt) : w]);
        checkRows("a read that fails", await rowsOf(view), await bannerShown(view), want, ["GONE.3d"]);
        checkZip("a read that fails", await zipOf(view), turnedOf(want).filter(([p]) => p !== "GONE.3d"));
        check("a read that fails: the page not left busy", await view.page.evaluate(() => document.body.dataset.busy) === "no");
        await close("a read that fails", view);
    }

    // By keyboard alone: Tab reaches the inputs, the ZIP link and each row's link and
    // messages; Enter and Space open the messages.
    {
        const files = [["ONE.3d", cube], ["TWO.3d", corrupt], ["THREE.3d", one]];
        const dir = writeTree(files, "chosen-");
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(...files.map(([name]) => path.join(dir, name)));
        await settled(view, files.length);
        await view.page.evaluate(() => document.activeElement && document.activeElement.blur());
        const reached = [];
        for (let i = 0; i < 20; ++i) {
            await view.page.keyboard.press("Tab");
            reached.push(await view.page.evaluate(() => {
                const e = document.activeElement;
                const row = e.closest("li");
                return (e.id ? "#" + e.id : e.tagName.toLowerCase() + (e.className ? "." + e.className : "")) +
                       (row ? "@" + row.dataset.file : "");
            }));
        }
        const want = ["#files", "#folder", "#all", "a.result@ONE.3d", "summary@ONE.3d", "summary@TWO.3d", "a.result@THREE.3d", "summary@THREE.3d"];
        check("keyboard: Tab reaches every control, in order", want.every((w, i) => reached.indexOf(w) >= 0 &&
              (i === 0 || reached.indexOf(w) > reached.indexOf(want[i - 1]))), reached.join(" "));
        for (const [key, file] of [["Enter", "ONE.3d"], ["Space", "TWO.3d"]]) {
            await view.page.evaluate(() => document.activeElement && document.activeElement.blur());
            for (let i = 0; i < 20; ++i) {
                await view.page.keyboard.press("Tab");
                if (await view.page.evaluate((f) => document.activeElement.matches(`li[data-file="${f}"] summary`), file)) {
                    break;
                }
            }
            await view.page.keyboard.press(key);
            const shown = await view.page.evaluate((f) => {
                const row = document.querySelector(`li[data-file="${f}"]`);
                return row.querySelector("details").open && row.querySelector("pre.messages").getBoundingClientRect().height > 0;
            }, file);
            check(`keyboard: ${key} on a row's summary shows its messages`, shown);
        }
        await close("keyboard", view);
    }

    // The page's Content Security Policy forbids every connection: a request made from
    // the page is refused by the browser itself.
    {
        const page = await browser.newPage();
        await page.goto(page_url);
        const refused = await page.evaluate(() => new Promise((resolve) => {
            document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective));
            fetch("http://127.0.0.1:9/").catch(() => {});
            setTimeout(() => resolve("none"), 3000);
        }));
        check("a connection from the page: refused by its policy", refused === "connect-src", refused);
        await page.close();
    }

    // The same file chosen twice in a row is run twice.
    {
        const dir = fs.mkdtempSync(path.join(work, "again-"));
        fs.writeFileSync(path.join(dir, "CUBE.3d"), cube);
        const page = await browser.newPage();
        await page.goto(page_url);
        for (let n = 1; n <= 2; ++n) {
            const input = await page.$("input#files");
            await input.uploadFile(path.join(dir, "CUBE.3d"));
            await page.waitForFunction((k) => document.body.dataset.runs === String(k), {timeout: 10000}, n)
                .catch(() => {});
        }
        const runs = await page.evaluate(() => document.body.dataset.runs);
        check("the same file chosen again: run again", runs === "2", runs);
        await page.close();
    }

    // A path chosen again keeps its latest run in the ZIP: the second CUBE.3d, corrupt,
    // takes the first one's turned file out; X.3d stays.
    {
        const first = writeTree([["CUBE.3d", cube], ["X.3d", one]], "again-");
        const second = writeTree([["CUBE.3d", corrupt]], "again-");
        const view = await open();
        for (const [n, file] of [[1, path.join(first, "CUBE.3d")], [2, path.join(first, "X.3d")], [3, path.join(second, "CUBE.3d")]]) {
            await (await view.page.$("input#files")).uploadFile(file);
            await settled(view, n);
        }
        checkZip("a path chosen again", await zipOf(view), [["X.3d", posix("X.3d", one).bytes]]);
        await close("a path chosen again", view);
    }

    // Writing back in place, row by row: Chromium's file handles cannot be had headless
    // without a dialog, so stand-in handles take the writes. Like the real one, each
    // changes its file only at close(); the page reads the file again before it says it
    // was written. Of two rows, only the second's button is pressed: its file is written,
    // the first's is not. One stand-in stores what it is given, the other loses it.
    for (const [label, keeps] of [["written back in place", true], ["a write-back in place that is lost", false]]) {
        const page = await browser.newPage();
        await page.goto(page_url);
        const result = await page.evaluate(async (bytes, keeps) => {
            const stand_in = (name) => {
                const state = {stored: new Uint8Array(bytes), closed: false};
                state.file = new File([state.stored], name);
                state.handle = {
                    getFile: async () => new File([state.stored], name),
                    createWritable: async () => {
                        const pending = [];
                        return {
                            write: async (blob) => pending.push(...new Uint8Array(await blob.arrayBuffer())),
                            close: async () => {
                                state.closed = true;
                                if (keeps) {
                                    state.stored = new Uint8Array(pending);
                                }
                            },
                        };
                    },
                };
                return state;
            };
            const first = stand_in("FIRST.3d");
            const second = stand_in("CUBE.3d");
            await runAll([first, second].map((s) => ({path: s.file.name, name: s.file.name, open: async () => s.file, handle: s.handle})));
            const button = document.querySelector('li[data-file="CUBE.3d"] button.write-back');
            button.click();
            for (let i = 0; i < 100 && !/written back|not written back/.test(button.textContent); ++i) {
                await new Promise((r) => setTimeout(r, 20));
            }
            return {stored: Array.from(second.stored), closed: second.closed, text: button.textContent,
                    other: {stored: Array.from(first.stored), closed: first.closed}};
        }, Array.from(cube), keeps);
        check(`${label}: the writable closed`, result.closed);
        check(`${label}: the other row's file untouched`, !result.other.closed && same(result.other.stored, cube));
        if (keeps) {
            check(`${label}: the turned file whole`, same(result.stored, posix("CUBE.3d", cube).bytes));
            check(`${label}: the page says so`, /^書き戻しました/.test(result.text), result.text);
        } else {
            check(`${label}: the page says it was not written back`, /not written back/.test(result.text), result.text);
        }
        await page.close();
    }

    await browser.close();
    console.log(`web page: ${passed} passed, ${failed} failed; screenshots in ${shots}`);
    process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
    console.log(`FAIL: ${error && error.stack ? error.stack : error}`);
    process.exit(1);
});
