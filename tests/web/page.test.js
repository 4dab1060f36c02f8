// Runs fcw.html in a real browser (Chromium, headless, driven by puppeteer-core), opened
// from disk with file://, on real files chosen through its file inputs or dropped on it,
// and compares what the page shows and what it lets the user download (each turned file,
// and the ZIP of them all): for the cases of tests/cases.txt that a page can run, with
// what the case says; for the page's own (several files, folders, drops, batches, a read
// that fails, writing back in place), with what the POSIX build prints and leaves on disk
// for the same files. It runs axe-core over the page, takes screenshots (desktop, phone,
// dark, 200% zoom) into SHOTS_DIR, and prints its figures (the memory a 200 MB file costs
// the page; 1,000 files in the page against the POSIX build's for loop), also written to
// FIGURES_FILE. FIXTURES_DIR holds the fixtures of the case tables (tests/lib.sh's
// make_fixtures); tests/tables.py gives what each case must print.
// usage: node page.test.js FCW_HTML POSIX_FCW CHROMIUM WORK_DIR SHOTS_DIR FIXTURES_DIR AXE_JS FIGURES_FILE

"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const {spawnSync} = require("child_process");
const puppeteer = require("puppeteer-core");

const [page_path, posix_fcw, chromium, work, shots, fixtures, axe_js, figures_file] = process.argv.slice(2);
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
const figures = [];
function figure(line) {
    console.log(line);
    figures.push(line);
}
const same = (a, b) => a !== null && b !== null && a !== undefined && b !== undefined && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// What a screen must not be given as it is (the README's list): C0, DEL, C1, the
// bidirectional marks, embeddings, overrides and isolates, and the line and paragraph
// separators; the page shows each as '?'.
const masked = (name) => name.replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]/g, "?");
const limit = 48000;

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

// Lays out files, [[path, bytes], ...], under a fresh folder, every file dated when;
// returns the folder.
const made = new Date(2024, 4, 6, 7, 8, 10);
function writeTree(files, prefix = "tree-", when = made) {
    const dir = fs.mkdtempSync(path.join(work, prefix));
    for (const [file, bytes] of files) {
        fs.mkdirSync(path.dirname(path.join(dir, file)), {recursive: true});
        fs.writeFileSync(path.join(dir, file), bytes);
        fs.utimesSync(path.join(dir, file), when, when);
    }
    return dir;
}

// The POSIX build's answer for each file of a tree, run in the file's own folder with
// its own name, as the page runs it: its output, status, the bytes it leaves, and the
// file's size before.
function posixTree(files) {
    const dir = writeTree(files, "posix-");
    return new Map(files.map(([file, bytes]) => {
        const run = spawnSync(posix_fcw, [path.basename(file)], {cwd: path.dirname(path.join(dir, file))});
        return [file, {output: run.stdout.toString("utf8"), status: run.status, bytes: fs.readFileSync(path.join(dir, file)),
                       size: bytes.length}];
    }));
}
const posix = (name, bytes) => posixTree([[name, bytes]]).get(name);
const bannerOf = (output) => output.slice(0, output.indexOf("\n\n") + 2);
const byPath = (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
const turnedOf = (want) => want.filter(([, w]) => w.status === 0).map(([p, w]) => [p, w.bytes]);

// n polygon records, with values that change when turned over.
function polygons(n) {
    const b = Buffer.alloc(12 * n);
    for (let i = 0; i < n; ++i) {
        b.writeInt16LE(i % 1000 - 500, 12 * i);
        b.writeInt16LE(7, 12 * i + 2);
        b.writeInt16LE(-3, 12 * i + 4);
        b.writeUInt16LE(0x53, 12 * i + 6);
    }
    return b;
}

// What a row must say of a run, from the POSIX build's messages: the short word, in
// Japanese and English, and the count of polygons turned over (null when none).
function words(want, unreadable = false) {
    if (unreadable) {
        return ["読めない", "unreadable", null];
    }
    if (want.status === 0) {
        return ["反転", "turned", Number(/^(\d+) 個のポリゴンを表裏反転しました\.$/m.exec(want.output)[1])];
    }
    if (want.output.includes("をオープンできません")) {
        return ["開けない", "cannot open", null];
    }
    return ["壊れている", "corrupt", null];
}

// An MS-DOS date and time as a ZIP holds them: local time, in steps of two seconds.
function dosOf(when) {
    const d = new Date(when);
    return {time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
            date: ((d.getFullYear() - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate()};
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

// The ZIP must hold the files the POSIX build turned, [[name, bytes], ...], at their
// names, byte for byte, in the order given, each dated with its file's time (when: the
// time of every file, or a function of the name); and a ZIP reader of its own (cmake's,
// libarchive) must unpack the same files.
function checkZip(label, zip, want, by = "the POSIX build", when = made) {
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
        const dos = dosOf(typeof when === "function" ? when(file) : when);
        check(`${label}: ${JSON.stringify(file)} in the ZIP as ${by} leaves it`, e && same(e.data, bytes) && e.size === bytes.length);
        check(`${label}: ${JSON.stringify(file)} stored, its CRC-32 right, dated with its file's time, a UTF-8 name`,
              e && e.method === 0 && e.crcOk && e.time === dos.time && e.date === dos.date && e.flags === 0x0800,
              e && JSON.stringify({method: e.method, crcOk: e.crcOk, time: e.time, date: e.date, flags: e.flags, want: dos}));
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
    fs.rmSync(dir, {recursive: true, force: true});
}

// The processes of the browser (the launcher and all it started), and the memory they
// hold in all.
function processTree(root) {
    const parent = new Map();
    for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
            parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
        } catch (error) {
            // gone meanwhile
        }
    }
    const tree = new Set([root]);
    for (let grew = true; grew;) {
        grew = false;
        for (const [pid, ppid] of parent) {
            if (tree.has(ppid) && !tree.has(pid)) {
                tree.add(pid);
                grew = true;
            }
        }
    }
    return tree;
}
function residentBytes(pids) {
    let kb = 0;
    for (const pid of pids) {
        try {
            kb += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
        } catch (error) {
            // gone meanwhile
        }
    }
    return kb * 1024;
}

// Two files compared a piece at a time.
function sameFiles(a, b) {
    if (fs.statSync(a).size !== fs.statSync(b).size) {
        return false;
    }
    const fa = fs.openSync(a, "r");
    const fb = fs.openSync(b, "r");
    const ba = Buffer.alloc(1 << 22);
    const bb = Buffer.alloc(1 << 22);
    try {
        for (;;) {
            const n = fs.readSync(fa, ba, 0, ba.length, null);
            const m = fs.readSync(fb, bb, 0, bb.length, null);
            if (n !== m || Buffer.compare(ba.subarray(0, n), bb.subarray(0, m)) !== 0) {
                return false;
            }
            if (n === 0) {
                return true;
            }
        }
    } finally {
        fs.closeSync(fa);
        fs.closeSync(fb);
    }
}

// Runs a part of the test; an error in it fails the test and the parts after it still run.
async function section(part) {
    const where = (new Error().stack.split("\n")[2] || "").trim();
    try {
        await part();
    } catch (error) {
        check(`no error in the test's part ${where}`, false, error && error.stack ? error.stack : String(error));
    }
}

(async () => {
    const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", `--user-data-dir=${path.join(work, "profile")}`];
    // Chromium will not start as root with its sandbox; a user's browser keeps it.
    if (process.getuid && process.getuid() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({executablePath: chromium, args, protocolTimeout: 60000});
    const axe = fs.readFileSync(axe_js, "utf8");

    // A fresh page from file://, with the requests it makes counted; before, when given,
    // runs in it ahead of the page's own script, and setup(page) before it is opened.
    async function open(before, viewport, url = page_url, setup = null) {
        const page = await browser.newPage();
        if (viewport) {
            await page.setViewport(viewport);
        }
        const requests = [];
        page.on("request", (r) => requests.push(r.url()));
        page.on("pageerror", (e) => check("no error in the page's script", false, e.message));
        const client = await page.createCDPSession();
        if (before) {
            await page.evaluateOnNewDocument(before);
        }
        if (setup) {
            await setup(page);
        }
        await page.goto(url);
        return {page, client, requests: url === page_url ? requests : requests.filter((u) => u !== url)};
    }
    async function close(label, view) {
        await view.page.close();
        const network = view.requests.filter((u) => u !== view.page.url()).filter((u) => !u.startsWith("file:") && !u.startsWith("blob:") && !u.startsWith("data:"));
        check(`${label}: nothing sent anywhere`, network.length === 0, network.join(" "));
    }
    // Waits until the page has rows rows and is no longer busy (its ZIP made).
    async function settled(view, rows, timeout = 30000) {
        await view.page.waitForFunction((n) => document.body.dataset.busy === "no" && document.querySelectorAll("#results li").length === n,
                                        {timeout}, rows).catch(() => {});
    }
    // Clicks what offers a file as a user does and returns the file the browser saved: the
    // name it gave it (its own, which replaces the controls of a name) and its bytes, or
    // with into, the path of the file saved there.
    async function download(view, control, into = null) {
        const dir = into || fs.mkdtempSync(path.join(work, "downloads-"));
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
        await control.click();
        const end = await Promise.race([done, sleep(into ? 60000 : 10000).then(() => ({state: "none"}))]);
        // Chromium starts at most 10 downloads a second from a frame and drops the rest.
        await sleep(120);
        if (end.state !== "completed") {
            return null;
        }
        return into ? {name, file: path.join(dir, end.guid)} : {name, bytes: fs.readFileSync(path.join(dir, end.guid))};
    }
    // The rows as the page has them, each row's messages opened by its button, and with
    // saved, each offered file downloaded.
    async function rowsOf(view, saved = true) {
        const rows = await view.page.$$eval("#results li", (lis) => lis.map((li) => {
            const toggle = li.querySelector("button.toggle");
            if (toggle && toggle.getAttribute("aria-expanded") !== "true") {
                toggle.click();
            }
            const pre = li.querySelector("pre.messages");
            const text = (selector) => (li.querySelector(selector) ? li.querySelector(selector).textContent : "");
            return {
                file: li.dataset.file, status: li.dataset.status, outcome: li.dataset.outcome,
                path: text(".path"), word: text(".word"), count: text(".count"), size: text(".size"),
                notes: Array.from(li.querySelectorAll(".note"), (n) => n.textContent),
                save: li.querySelector("button.save") && li.querySelector("button.save").getAttribute("aria-label"),
                toggle: toggle && toggle.getAttribute("aria-label"),
                messages: pre ? pre.textContent : "", messagesShown: Boolean(pre && !pre.hidden && pre.getBoundingClientRect().height > 0),
                live: li.closest("[aria-live], [role=status], [role=log]") && "live",
            };
        }));
        if (saved) {
            const lis = await view.page.$$("#results li");
            for (const [i, row] of rows.entries()) {
                const button = await lis[i].$("button.save");
                row.saved = button ? await download(view, button) : null;
                row.got = row.saved && row.saved.bytes;
            }
        }
        return rows;
    }
    // As shown: innerText is the text as laid out, so the three blanks of the banner must
    // stay three on the screen too.
    const bannerShown = (view) => view.page.$eval("#banner", (e) => e.innerText);
    const zipOf = async (view, into = null) => {
        const link = await view.page.$("a#all:not([hidden])[href]");
        const saved = link && await download(view, link, into);
        check("the ZIP saved as fcw-results.zip", !link || (saved && saved.name === "fcw-results.zip"), saved && saved.name);
        return saved && (into ? saved.file : saved.bytes);
    };
    const summaryOf = (view) => view.page.$eval("#summary", (e) => e.textContent);
    // Chromium's own change of a download's name: the characters Windows forbids and the
    // controls become "_".
    const renamedByChromium = (name) => name !== masked(name) || /[<>:"\\|?*]/.test(name);

    // Each row against the POSIX build's run on the same file: in the order of want,
    // [[path, posix], ...], its path, status and words, the polygons and bytes, the tool's
    // messages after the banner (shown once, above the rows), and the turned file under
    // its own name. The messages of a name with characters a screen would act on have
    // them masked, as on a terminal.
    function checkRows(label, rows, banner, want, unreadable = [], by = "the POSIX build") {
        check(`${label}: one row per file, in order`, JSON.stringify(rows.map((r) => r.file)) === JSON.stringify(want.map(([p]) => p)),
              `${JSON.stringify(rows.map((r) => r.file))} against ${JSON.stringify(want.map(([p]) => p))}`);
        check(`${label}: the banner shown once, as ${by} prints it`,
              want.length === 0 || banner === bannerOf(want[0][1].output).trim(), JSON.stringify(banner));
        for (const [i, [file, w]] of want.entries()) {
            const row = rows[i] && rows[i].file === file ? rows[i] : rows.find((r) => r.file === file);
            const name = path.basename(file);
            const at = `${label}: ${JSON.stringify(file)}`;
            if (!row) {
                check(`${at}: has a row`, false);
                continue;
            }
            const isUnreadable = unreadable.includes(file);
            check(`${at}: data-status is the run's exit status`, row.status === String(w.status), `${row.status} against ${w.status}`);
            check(`${at}: its messages shown on request`, row.messagesShown);
            const banner_and_messages = bannerOf(w.output) + row.messages;
            if (isUnreadable) {
                const failedRead = w.output.replace(/^\d+ (?=バイト読み込みました\.$)/m, "0 ");
                check(`${at}: the tool's messages of a read that fails, and the browser's error`,
                      banner_and_messages.startsWith(failedRead) && /NotReadableError/.test(row.messages), JSON.stringify(row.messages));
            } else {
                const output = by === "the case" ? w.output : w.output.split(name).join(masked(name));
                check(`${at}: the tool's messages as ${by} prints them`, banner_and_messages === output,
                      JSON.stringify(row.messages) + " against " + JSON.stringify(output));
            }
            check(`${at}: the banner not repeated in the row`, !row.messages.includes("Facewend"));
            const [ja, en, count] = words(w, isUnreadable);
            check(`${at}: says what happened, in a word in Japanese and English`, row.word.includes(ja) && row.word.includes(en),
                  row.word);
            check(`${at}: the polygons turned over`, count === null ? row.count === "" : row.count.startsWith(`${count} ポリゴン`),
                  row.count);
            const opened = !isUnreadable && !w.output.includes("をオープンできません");
            check(`${at}: the file's size`, opened ? row.size.startsWith(`${w.size} バイト`) : row.size === "", row.size);
            const beyond = row.notes.some((n) => n.includes(`先頭の ${limit} バイトだけを読んで反転し`) &&
                                                 n.includes(`Only its first ${limit} bytes were read and turned over; the rest was kept`));
            check(`${at}: says, in both languages, when only its first ${limit} bytes were read`,
                  beyond === (w.status === 0 && w.size > limit), JSON.stringify(row.notes));
            if (isUnreadable) {
                check(`${at}: says the browser could not read it`, row.notes.some((n) => /could not read the file/.test(n)),
                      JSON.stringify(row.notes));
            }
            check(`${at}: the path shown masked`, row.path === masked(file), JSON.stringify(row.path));
            check(`${at}: not in a live region`, row.live === null);
            check(`${at}: its messages button named with its path`, row.toggle === `メッセージ messages of ${masked(file)}`, row.toggle);
            const offer = w.status === 0 && !isUnreadable;
            check(`${at}: a save button exactly when the run ends with status 0`, Boolean(row.save) === offer);
            if (offer && row.save) {
                check(`${at}: the save button named with its path`, row.save === `保存 save ${masked(file)}`, row.save);
                check(`${at}: downloaded as ${by} leaves it`, same(row.got, w.bytes));
                check(`${at}: saved under its own name`, row.saved && (row.saved.name === name || renamedByChromium(name)),
                      row.saved && row.saved.name);
            }
        }
    }

    // The page itself: the version once (in the banner the tool prints, not again in the
    // heading) and in the title; one main landmark; the choices are buttons that show no
    // stale "no file chosen".
    await section(async () => {
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(path.join(writeTree([["ONE.3d", cube]]), "ONE.3d"));
        await settled(view, 1);
        const page = await view.page.evaluate(() => ({
            text: document.body.innerText, title: document.title, mains: document.querySelectorAll("main").length,
            inputs: Array.from(document.querySelectorAll("#files, #folder"), (e) => e.getBoundingClientRect().width * e.getBoundingClientRect().height),
            labels: Array.from(document.querySelectorAll("#files, #folder"), (e) => e.labels[0].getBoundingClientRect().width),
        }));
        const version = /Facewend Version (\S+)/.exec(cube && posix("ONE.3d", cube).output)[1];
        check("the page: the version shown once", page.text.split(`Version ${version}`).length === 2, page.text.slice(0, 300));
        check("the page: the version in its title", page.title.includes(version), page.title);
        check("the page: one main landmark", page.mains === 1);
        check("the page: the file inputs hidden behind their labels", page.inputs.every((a) => a <= 1) && page.labels.every((w) => w > 50),
              JSON.stringify(page));
        await close("the page", view);
    });

    // Each case of cases.txt that a page can run: its file chosen through the file input;
    // the page must give it a row as the case says (its status, its messages after the
    // banner, shown once above the rows; its words, and its path masked), offer the
    // turned file under its own name with the bytes the case leaves, and a ZIP of it, or
    // nothing after a status that is not 0.
    await section(async () => {
    for (const c of tableCases()) {
        const dir = writeTree([[c.name, c.before]], "case-");
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(path.join(dir, c.name));
        await settled(view, 1);
        checkRows(c.id, await rowsOf(view), await bannerShown(view),
                  [[c.name, {output: c.output, status: c.status, bytes: c.after, size: c.before.length}]], [], "the case");
        const zip = await zipOf(view);
        if (c.status === 0) {
            checkZip(c.id, zip, [[c.name, c.after]], "the case");
        } else {
            check(`${c.id}: no ZIP offered when nothing was turned over`, zip === null);
        }
        await close(c.id, view);
    }
    });

    // A name longer than the tool takes (255 bytes), as Windows and macOS allow in UTF-8
    // (255 UTF-16 units): the file is not opened, as the tool says of such a name. (A
    // full stop near its start: cut short, it would still be a name the tool takes whole.)
    await section(async () => {
        const view = await open();
        const name = "car.v2-" + "模型".repeat(60) + ".3d";
        await view.page.evaluate((name, bytes) => {
            const input = document.querySelector("input#files");
            const list = new DataTransfer();
            list.items.add(new File([new Uint8Array(bytes)], name));
            input.files = list.files;
            input.dispatchEvent(new Event("change", {bubbles: true}));
        }, name, Array.from(cube));
        await settled(view, 1);
        const rows = await rowsOf(view);
        check(`a name of ${Buffer.byteLength(name)} bytes: not opened`, rows.length === 1 && rows[0].status === "1" &&
              rows[0].outcome === "unopened", JSON.stringify(rows.map((r) => [r.status, r.outcome])));
        await close("a name of more than 255 bytes", view);
    });

    // Times a ZIP cannot hold: a file from before 1980 is dated 1 January 1980, 00:00:00,
    // one from after 2107 31 December 2107, 23:59:58.
    await section(async () => {
        const label = "files dated before 1980 and after 2107";
        const early = writeTree([["OLD.3d", cube]], "old-", new Date(1975, 2, 4, 5, 6, 7));
        const late = writeTree([["LATE.3d", one]], "late-", new Date(2110, 0, 2, 3, 4, 6));
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(path.join(early, "OLD.3d"), path.join(late, "LATE.3d"));
        await settled(view, 2);
        const want = [["OLD.3d", posix("OLD.3d", cube).bytes], ["LATE.3d", posix("LATE.3d", one).bytes]];
        const clamped = (file) => (file === "OLD.3d" ? new Date(1980, 0, 1, 0, 0, 0) : new Date(2107, 11, 31, 23, 59, 58));
        checkZip(label, await zipOf(view), want, "the POSIX build", clamped);
        await close(label, view);
    });

    // Several files chosen together through the file input: a row for each, as the POSIX
    // build runs it, one run after another, each turned file offered under its own name
    // with the bytes the POSIX build leaves, nothing for the others; and the ZIP of them
    // all. Beyond 48,000 bytes (60,000: 5,000 polygons; 72,000) only the first 48,000 are
    // read and turned, and the row says so; at exactly 48,000 it says nothing.
    await section(async () => {
        const label = "several files at once";
        const files = [["ONE.3d", cube], ["TWO.3D", corrupt], ["THREE.3d", big.subarray(0, 600)], ["cube", cube],
                       ["FULL.3d", big.subarray(0, limit)], ["OVER.3d", polygons(5000)], ["HUGE.3d", Buffer.concat([polygons(5000), cube, polygons(1000)])]];
        const dir = writeTree(files, "chosen-");
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(...files.map(([name]) => path.join(dir, name)));
        await settled(view, files.length);
        const want = Array.from(posixTree(files));
        checkRows(label, await rowsOf(view), await bannerShown(view), want);
        checkZip(label, await zipOf(view), turnedOf(want));
        const summary = await summaryOf(view);
        check(`${label}: the summary counts the rows`, /turned over: 5, other: 2\)/.test(summary), summary);
        const rows = await rowsOf(view);
        const noFullStop = rows.find((r) => r.file === "cube") || {notes: []};
        check(`${label}: a name with no full stop, not found: the row says .3d was added`,
              noFullStop.notes.some((n) => n.includes("looked for with .3d")), JSON.stringify(noFullStop.notes));
        check(`${label}: no such note on the rows whose names have one`,
              rows.every((r) => r.file === "cube" || !r.notes.some((n) => n.includes("looked for with .3d"))));
        await close(label, view);
    });

    // A folder of models with subfolders and other files beside them: every .3d and .3D
    // file in it is one run, under its own name, and its row and the ZIP have it at its
    // path; the other files are counted, never rowed. The folder odd has names a screen
    // would act on (masked in the rows, kept in the ZIP), names that Chromium's file
    // system handles leave out (< > : " \ | ? *), and a backslash, which becomes "_" in
    // the ZIP.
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
        ["odd/lt<gt>.3d", cube],
        ["odd/quote\"pipe|.3d", one],
        ["odd/colon:star*ask?.3d", cube],
        ["odd/back\\slash.3d", cube],
        ["odd/del\x7fc1\u009f.3d", one],
        ["odd/notes.txt", Buffer.from("not a model\n")],
        ["L.3d", one],
    ];
    // The characters about the edges of what a shown path masks, in folder names: true
    // for those that become '?'.
    const edges = [["\u001f", true], [" ", false], ["\u007f", true], ["\u009f", true], ["\u00a0", false], ["\u061b", false],
                   ["\u061c", true], ["\u200d", false], ["\u200e", true], ["\u200f", true], ["\u2010", false], ["\u2027", false],
                   ["\u2028", true], ["\u2029", true], ["\u202a", true], ["\u202e", true], ["\u202f", false], ["\u2065", false],
                   ["\u2066", true], ["\u2069", true], ["\u206a", false]];
    const edgeTree = edges.map(([c], i) => [`edges/${String(i).padStart(2, "0")}${c}x/M.3d`, one]);
    const root = writeTree([...tree, ...edgeTree]);
    const treeRuns = posixTree(tree);
    const models = (prefix) => Array.from(treeRuns).filter(([p]) => p.startsWith(prefix) && /\.3d$/i.test(p)).sort(byPath);
    const inModels = models("models/");
    const zipped = (want) => turnedOf(want).map(([p, b]) => [p.replace(/\\/g, "_"), b]);
    let folderZip = null;
    await section(async () => {
    for (const [folder, others] of [["models", 2], ["odd", 1]]) {
        const label = `the folder ${folder} chosen`;
        const want = models(folder + "/");
        const view = await open();
        await (await view.page.$("input#folder")).uploadFile(path.join(root, folder));
        await settled(view, want.length);
        const rows = await rowsOf(view);
        checkRows(label, rows, await bannerShown(view), want);
        const zip = await zipOf(view);
        checkZip(label, zip, zipped(want));
        folderZip = folderZip || zip;
        const summary = await summaryOf(view);
        check(`${label}: its other files counted, not rowed`, summary.includes(`(${others} other files left alone)`), summary);
        if (folder === "odd") {
            const slash = rows.find((r) => r.file === "odd/back\\slash.3d") || {notes: []};
            check(`${label}: a backslash becomes "_" in the ZIP, said on the row`,
                  slash.notes.some((n) => n.includes("In the ZIP as odd/back_slash.3d")), JSON.stringify(slash.notes));
        }
        await close(label, view);
    }
    });
    await section(async () => {
        const view = await open();
        await (await view.page.$("input#folder")).uploadFile(path.join(root, "edges"));
        await settled(view, edges.length);
        const shownPaths = await view.page.$$eval("#results li", (lis) => lis.map((li) => [li.dataset.file, li.querySelector(".path").textContent,
            li.querySelector("button.save")?.getAttribute("aria-label")]));
        for (const [i, [c, masks]] of edges.entries()) {
            const file = edgeTree[i][0];
            const want = masks ? file.replace(c, "?") : file;
            const row = shownPaths.find(([f]) => f === file) || [];
            check(`a path with U+${c.codePointAt(0).toString(16).padStart(4, "0")}: ${masks ? "masked" : "shown as it is"}`,
                  row[1] === want && row[2] === `保存 save ${want}`, JSON.stringify(row));
        }
        await close("the folder edges chosen", view);
    });
    // A folder with no model: no row, its files counted.
    await section(async () => {
        const dir = writeTree([["empty/a.txt", cube], ["empty/b.3ds", cube], ["empty/sub/c.3d.bak", cube]]);
        const view = await open();
        await (await view.page.$("input#folder")).uploadFile(path.join(dir, "empty"));
        await view.page.waitForFunction(() => document.body.dataset.busy === "no" && document.querySelector("#summary").textContent !== "",
                                        {timeout: 10000}).catch(() => {});
        const summary = await summaryOf(view);
        const rows = await view.page.$$eval("#results li", (l) => l.length);
        check("a folder with no model: no row, and its 3 files counted", rows === 0 && summary.includes("(3 other files left alone)"), summary);
        // Chosen again: the other files of both choices are counted.
        await (await view.page.$("input#folder")).uploadFile(path.join(dir, "empty"));
        await view.page.waitForFunction(() => document.body.dataset.busy === "no" && /\(6 other/.test(document.querySelector("#summary").textContent),
                                        {timeout: 10000}).catch(() => {});
        const again = await summaryOf(view);
        check("a folder with no model chosen twice: 6 files counted", again.includes("(6 other files left alone)"), again);
        await close("a folder with no model", view);
    });

    // Dropped on the page: Chromium's own drag and drop (Input.dispatchDragEvent with the
    // paths on disk), as a user's drop from a file manager, the page opened from file://.
    async function drop(view, paths) {
        const data = {items: [], files: paths, dragOperationsMask: 1};
        for (const type of ["dragEnter", "dragOver", "drop"]) {
            await view.client.send("Input.dispatchDragEvent", {type, x: 200, y: 300, data});
        }
    }
    let dropped = null;
    await section(async () => {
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
    });

    // A folder dropped alone is listed whole, odd names and all (through the list the drop
    // gives the page's input); a folder dropped after another is read through Chromium's
    // handles alone, which leave those names out, and the page says so.
    await section(async () => {
        const want = models("odd/");
        let view = await open();
        await drop(view, [path.join(root, "odd")]);
        await settled(view, want.length);
        checkRows("the folder odd dropped", await rowsOf(view), await bannerShown(view), want);
        checkZip("the folder odd dropped", await zipOf(view), zipped(want));
        await close("the folder odd dropped", view);

        view = await open();
        const handled = want.filter(([p]) => !/[<>:"\\|?*\x00-\x1f\x7f-\x9f\u202e]/.test(p));
        await drop(view, [path.join(root, "models"), path.join(root, "odd")]);
        await settled(view, inModels.length + handled.length);
        const rows = await rowsOf(view, false);
        check("the folder odd dropped second: the names the handles give, and only those",
              JSON.stringify(rows.map((r) => r.file)) === JSON.stringify([...inModels, ...handled].map(([p]) => p)),
              JSON.stringify(rows.map((r) => r.file)));
        const notice = await view.page.$eval("#notice", (e) => (e.hidden ? "" : e.textContent));
        check("the folder odd dropped second: a notice names it and says how to get all of it",
              /odd/.test(notice) && /drop one folder at a time, or choose it with the folder button/.test(notice) && !/models/.test(notice),
              notice);
        await close("the folder odd dropped second", view);
    });

    // Without getAsFileSystemHandle (as in browsers other than Chromium) the page falls back
    // on webkitGetAsEntry() and the dropped File. From file://, Chromium's entries fail with
    // EncodingError: the first folder is still listed whole by the drop, the dropped file
    // run from the dropped File; a folder dropped second gets a row saying it was not run,
    // and how to get it in.
    await section(async () => {
        const view = await open(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
        await drop(view, [path.join(root, "models"), path.join(root, "L.3d"), path.join(root, "odd")]);
        await settled(view, inModels.length + 2);
        const rows = await rowsOf(view);
        const folder = rows.find((r) => r.file === "odd") || {notes: []};
        check("no file system handles: the folder dropped second gets a row, not run, that says why",
              folder.status === "skipped" && folder.notes.some((n) => /could not read the folder: choose it with the folder button/.test(n)),
              JSON.stringify(folder));
        checkRows("no file system handles", rows.filter((r) => r.file !== "odd"), await bannerShown(view), [...inModels, ...models("L.3d")]);
        const summary = await summaryOf(view);
        check("no file system handles: the summary counts the row not run", summary.includes("(not run: 1)"), summary);
        await close("no file system handles", view);
    });

    // The same from a page served over http, where Chromium's entries can be read: the
    // page walks the dropped folders through webkitGetAsEntry(), as in other browsers, and
    // gets every name.
    await section(async () => {
        const http = require("http");
        const html = fs.readFileSync(page_path);
        const server = http.createServer((request, response) => {
            response.writeHead(200, {"Content-Type": "text/html; charset=utf-8"});
            response.end(html);
        });
        await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
        const url = `http://127.0.0.1:${server.address().port}/fcw.html`;
        const view = await open(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; }, null, url);
        const want = [...inModels, ...models("L.3d"), ...models("odd/")];
        await drop(view, [path.join(root, "models"), path.join(root, "L.3d"), path.join(root, "odd")]);
        await settled(view, want.length);
        checkRows("entries of a page over http", await rowsOf(view), await bannerShown(view), want);
        checkZip("entries of a page over http", await zipOf(view), zipped(want));
        const requests = view.requests.length;
        await close("entries of a page over http", view);
        check("entries of a page over http: no request but the page's own", requests === 0, String(requests));
        // A folder of 250 files: more than Chromium gives in one batch of entries (100).
        const wide = writeTree(Array.from({length: 250}, (_, i) => [`wide/W${String(i).padStart(3, "0")}.3d`, one]), "wide-");
        const wideView = await open(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; }, null, url);
        await drop(wideView, [path.join(wide, "wide")]);
        await settled(wideView, 250);
        const files = new Set(await wideView.page.$$eval("#results li", (lis) => lis.map((li) => li.dataset.file)));
        check("entries of a page over http: a folder of 250 files, a row for each", files.size === 250 && files.has("wide/W249.3d"),
              String(files.size));
        await close("a folder of 250 files over http", wideView);
        server.close();
    });

    // A read that fails (the browser refuses the file, as when it is gone from the disk):
    // its row says so in its words and a note, with the tool's messages of a failed read,
    // the other files are run, and the page is not left busy.
    await section(async () => {
        const files = [["ONE.3d", cube], ["GONE.3d", cube], ["TWO.3d", corrupt]];
        const dir = writeTree(files, "chosen-");
        const view = await open(() => {
            for (const type of [Blob, File]) {
                const read = type.prototype.arrayBuffer;
                type.prototype.arrayBuffer = function () {
                    return this.name === "GONE.3d"
                        ? Promise.reject(new DOMException("The file could not be read.", "NotReadableError")) : read.call(this);
                };
            }
            // The files of a batch are read together, as one Blob: that read fails too.
            const Together = Blob;
            window.Blob = function (parts, options) {
                const blob = new Together(parts, options);
                if (parts.some((p) => p.name === "GONE.3d")) {
                    blob.arrayBuffer = () => Promise.reject(new DOMException("The file could not be read.", "NotReadableError"));
                }
                return blob;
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
    });

    // By keyboard alone: Tab reaches the inputs, the tools, the ZIP link and each row's
    // buttons; Enter and Space open the messages.
    await section(async () => {
        const files = [["ONE.3d", cube], ["TWO.3d", corrupt], ["THREE.3d", one]];
        const dir = writeTree(files, "chosen-");
        const view = await open();
        await (await view.page.$("input#files")).uploadFile(...files.map(([name]) => path.join(dir, name)));
        await settled(view, files.length);
        await view.page.evaluate(() => document.activeElement && document.activeElement.blur());
        const reached = [];
        for (let i = 0; i < 24; ++i) {
            await view.page.keyboard.press("Tab");
            reached.push(await view.page.evaluate(() => {
                const e = document.activeElement;
                const row = e.closest("li");
                return (e.id ? "#" + e.id : e.tagName.toLowerCase() + (e.className ? "." + e.className : "")) +
                       (row ? "@" + row.dataset.file : "");
            }));
        }
        const want = ["#files", "#folder", "#clear", "#problems", "#all", "button.save@ONE.3d", "button.toggle@ONE.3d",
                      "button.toggle@TWO.3d", "button.save@THREE.3d", "button.toggle@THREE.3d"];
        check("keyboard: Tab reaches every control, in order", want.every((w, i) => reached.indexOf(w) >= 0 &&
              (i === 0 || reached.indexOf(w) > reached.indexOf(want[i - 1]))), reached.join(" "));
        for (const [key, file] of [["Enter", "ONE.3d"], ["Space", "TWO.3d"]]) {
            await view.page.evaluate(() => document.activeElement && document.activeElement.blur());
            for (let i = 0; i < 24; ++i) {
                await view.page.keyboard.press("Tab");
                if (await view.page.evaluate((f) => document.activeElement.matches(`li[data-file="${f}"] button.toggle`), file)) {
                    break;
                }
            }
            await view.page.keyboard.press(key);
            const shown = await view.page.evaluate((f) => {
                const row = document.querySelector(`li[data-file="${f}"]`);
                const pre = row.querySelector("pre.messages");
                return row.querySelector("button.toggle").getAttribute("aria-expanded") === "true" && pre && !pre.hidden &&
                       pre.getBoundingClientRect().height > 0;
            }, file);
            check(`keyboard: ${key} on a row's messages button shows its messages`, shown);
        }
        await close("keyboard", view);
    });

    // The page's Content Security Policy forbids every connection: a request made from
    // the page is refused by the browser itself.
    await section(async () => {
        const page = await browser.newPage();
        await page.goto(page_url);
        const refused = await page.evaluate(() => new Promise((resolve) => {
            document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective));
            fetch("http://127.0.0.1:9/").catch(() => {});
            setTimeout(() => resolve("none"), 3000);
        }));
        check("a connection from the page: refused by its policy", refused === "connect-src", refused);
        await page.close();
    });

    // One list, one truth: a path already in the list from an earlier choice is another
    // file, with a row of its own; the summary counts the rows and the ZIP holds one
    // entry for each that was turned over, the later of two with one path named
    // "model (2).3d", which its row says. The same file chosen twice in a row is run twice.
    await section(async () => {
        const a = writeTree([["model.3d", cube]], "a-");
        const b = writeTree([["model.3d", one]], "b-");
        const c = writeTree([["model.3d", corrupt], ["X.3d", one]], "c-");
        const view = await open();
        const steps = [path.join(a, "model.3d"), path.join(b, "model.3d"), path.join(c, "model.3d"), path.join(c, "X.3d"),
                       path.join(a, "model.3d")];
        for (const [n, file] of steps.entries()) {
            await (await view.page.$("input#files")).uploadFile(file);
            await settled(view, n + 1);
        }
        const rows = await rowsOf(view, false);
        check("the same path chosen again: a row each", JSON.stringify(rows.map((r) => [r.file, r.status])) ===
              JSON.stringify([["model.3d", "0"], ["model.3d", "0"], ["model.3d", "1"], ["X.3d", "0"], ["model.3d", "0"]]),
              JSON.stringify(rows.map((r) => [r.file, r.status])));
        const summary = await summaryOf(view);
        check("the same path chosen again: the summary counts the rows", /turned over: 4, other: 1\)/.test(summary), summary);
        check("the same path chosen again: the second's row names its ZIP entry",
              rows[1].notes.some((n) => n.includes("In the ZIP as model (2).3d")) && rows[4].notes.some((n) => n.includes("In the ZIP as model (3).3d")) &&
              rows[0].notes.length === 0, JSON.stringify(rows.map((r) => r.notes)));
        const turned = posix("model.3d", cube).bytes;
        checkZip("the same path chosen again", await zipOf(view),
                 [["model.3d", turned], ["model (2).3d", posix("model.3d", one).bytes], ["X.3d", posix("X.3d", one).bytes], ["model (3).3d", turned]]);
        await close("the same path chosen again", view);
    });
    // Two folders of the same name dropped one after the other, and a folder chosen twice.
    await section(async () => {
        const x = writeTree([["models/a.3d", cube], ["models/s/b.3d", one]], "x-");
        const y = writeTree([["models/a.3d", one], ["models/s/b.3d", cube]], "y-");
        const view = await open();
        await drop(view, [path.join(x, "models")]);
        await settled(view, 2);
        await drop(view, [path.join(y, "models")]);
        await settled(view, 4);
        await (await view.page.$("input#folder")).uploadFile(path.join(x, "models"));
        await settled(view, 6);
        const summary = await summaryOf(view);
        check("folders of one name: the summary counts the rows", /turned over: 6, other: 0\)/.test(summary), summary);
        const [ca, cb, oa, ob] = [posix("a.3d", cube).bytes, posix("b.3d", one).bytes, posix("a.3d", one).bytes, posix("b.3d", cube).bytes];
        checkZip("folders of one name", await zipOf(view), [["models/a.3d", ca], ["models/s/b.3d", cb], ["models/a (2).3d", oa],
                 ["models/s/b (2).3d", ob], ["models/a (3).3d", ca], ["models/s/b (3).3d", cb]]);
        await close("folders of one name", view);
    });

    // Writing back in place. Chromium asks the user before a page may write a file, and
    // headless it cannot be answered: the files are dropped (so that the page has real
    // handles, which read the files on disk), and only createWritable is played here, as
    // Chromium does it: a copy of the file (keepExistingData) is written, and put in the
    // file's place at close(). Each case: the file as the run read it; changed on disk
    // between the run and the click (other bytes; one byte of the same size); a copy lost
    // (not stored); past 48,000 bytes, its rest changed (kept, as the tool keeps it); one
    // that grew.
    await section(async () => {
        const files = [["SAME.3d", cube], ["CHANGED.3d", cube], ["EDITED.3d", cube], ["LOST.3d", cube], ["LONG.3d", polygons(4100)],
                       ["GROWN.3d", cube], ["UNTOUCHED.3d", cube]];
        const dir = writeTree(files, "in-place-");
        const swaps = new Map();
        let closes = 0;
        const setup = async (page) => {
            await page.exposeFunction("fcwTestSwapOpen", (name, keep) => {
                const id = swaps.size + 1;
                swaps.set(id, {file: path.join(dir, name), bytes: keep ? fs.readFileSync(path.join(dir, name)) : Buffer.alloc(0)});
                return id;
            });
            await page.exposeFunction("fcwTestSwapWrite", (id, position, bytes) => {
                const swap = swaps.get(id);
                const data = Buffer.from(bytes);
                const grown = Buffer.alloc(Math.max(swap.bytes.length, position + data.length));
                swap.bytes.copy(grown);
                data.copy(grown, position);
                swap.bytes = grown;
            });
            await page.exposeFunction("fcwTestSwapClose", (id) => {
                const swap = swaps.get(id);
                ++closes;
                if (path.basename(swap.file) !== "LOST.3d") {
                    fs.writeFileSync(swap.file, swap.bytes);
                }
                swaps.delete(id);
            });
            await page.exposeFunction("fcwTestSwapAbort", (id) => swaps.delete(id));
        };
        const view = await open(() => {
            FileSystemFileHandle.prototype.createWritable = async function (options) {
                const id = await window.fcwTestSwapOpen(this.name, Boolean(options && options.keepExistingData));
                return {
                    write: async (params) => {
                        const bytes = new Uint8Array(await new Blob([params.data]).arrayBuffer());
                        await window.fcwTestSwapWrite(id, params.position, Array.from(bytes));
                    },
                    close: () => window.fcwTestSwapClose(id),
                    abort: () => window.fcwTestSwapAbort(id),
                };
            };
        }, null, page_url, setup);
        await drop(view, files.map(([name]) => path.join(dir, name)));
        await settled(view, files.length);
        const longTail = Buffer.from("a new tail");
        fs.writeFileSync(path.join(dir, "CHANGED.3d"), one);
        const edited = Buffer.from(cube);
        edited[100] ^= 1;
        fs.writeFileSync(path.join(dir, "EDITED.3d"), edited);
        const long = fs.openSync(path.join(dir, "LONG.3d"), "r+");
        fs.writeSync(long, longTail, 0, longTail.length, limit + 100);
        fs.closeSync(long);
        fs.appendFileSync(path.join(dir, "GROWN.3d"), cube.subarray(0, 12));
        const results = {};
        for (const [name] of files.filter(([n]) => n !== "UNTOUCHED.3d")) {
            const before = closes;
            await view.page.click(`li[data-file="${name}"] button.write-back`);
            await view.page.waitForFunction((f) => document.querySelector(`li[data-file="${f}"] .note:last-of-type`) &&
                /Written back|Not written back/.test(document.querySelector(`li[data-file="${f}"]`).textContent), {timeout: 10000}, name).catch(() => {});
            results[name] = {closed: closes > before, bytes: fs.readFileSync(path.join(dir, name)),
                             text: await view.page.$eval(`li[data-file="${name}"]`, (li) => Array.from(li.querySelectorAll(".note"), (n) => n.textContent).join(" | "))};
        }
        const longWant = Buffer.from(posix("LONG.3d", polygons(4100)).bytes);
        longTail.copy(longWant, limit + 100);
        for (const [name, wantBytes, closed, says] of [
            ["SAME.3d", posix("SAME.3d", cube).bytes, true, /Written back in place/],
            ["CHANGED.3d", one, false, /Not written back: the file has changed since it was run/],
            ["EDITED.3d", edited, false, /Not written back: the file has changed since it was run/],
            ["LOST.3d", cube, true, /Not written back: Error/],
            ["LONG.3d", longWant, true, /Written back in place/],
            ["GROWN.3d", Buffer.concat([cube, cube.subarray(0, 12)]), false, /Not written back: the file has changed since it was run/]]) {
            const r = results[name];
            check(`written back in place, ${name}: the file as it must be`, same(r.bytes, wantBytes));
            check(`written back in place, ${name}: ${closed ? "written" : "nothing written"}`, r.closed === closed);
            check(`written back in place, ${name}: the row says so`, says.test(r.text), r.text);
        }
        check("written back in place: the row not pressed leaves its file alone", same(fs.readFileSync(path.join(dir, "UNTOUCHED.3d")), cube));
        await close("written back in place", view);
    });

    // A batch of 1,000 small files: the page against the POSIX build's for loop of the
    // README over the same files, side by side (printed, not a test of time); while it
    // runs, at every change of the list, the summary speaks of the rows on the page and the
    // ZIP link offers nothing; then its ZIP holds them all, as the loop left them.
    const thousand = writeTree(Array.from({length: 1000}, (_, i) => [`many/CUBE${String(i + 1).padStart(4, "0")}.3d`, cube]), "thousand-");
    const loopDir = writeTree(Array.from({length: 1000}, (_, i) => [`CUBE${String(i + 1).padStart(4, "0")}.3d`, cube]), "loop-");
    const loopStart = process.hrtime.bigint();
    const loop = spawnSync("bash", ["-c", 'for f in *.3d *.3D; do [ -e "$f" ] || continue; fcw "$f"; done'],
                           {cwd: loopDir, stdio: "ignore", env: {...process.env, PATH: `${path.dirname(posix_fcw)}:${process.env.PATH}`}});
    const loopSeconds = Number(process.hrtime.bigint() - loopStart) / 1e9;
    check("the POSIX build's for loop over 1,000 files", loop.status === 0);
    const watch = () => {
        window.fcwTest = {start: null, end: null, states: []};
        document.addEventListener("change", () => { window.fcwTest.start = window.fcwTest.start || performance.now(); }, true);
        new MutationObserver(() => {
            const all = document.getElementById("all");
            const summary = document.getElementById("summary");
            if (!all) {
                return;
            }
            const t = window.fcwTest;
            const turned = /turned over: (\d+)/.exec(summary.textContent);
            t.states.push({busy: document.body.dataset.busy, rows: document.querySelectorAll("#results li").length,
                           turnedRows: document.querySelectorAll('#results li[data-status="0"]').length,
                           summaryTurned: turned ? Number(turned[1]) : 0, href: all.hasAttribute("href"), disabled: all.getAttribute("aria-disabled")});
            if (t.start && !t.end && document.body.dataset.busy === "no") {
                t.end = performance.now();
            }
        }).observe(document, {subtree: true, childList: true, attributes: true, attributeFilter: ["data-busy", "href"]});
    };
    const many = writeTree([["CUBE.3d", cube]], "one-");
    const desktop = {width: 1280, height: 800};
    const big_view = await open(watch, desktop);
    await section(async () => {
        const view = big_view;
        await (await view.page.$("input#files")).uploadFile(path.join(many, "CUBE.3d"));
        await settled(view, 1);
        await view.page.evaluate(() => { window.fcwTest = {...window.fcwTest, start: null, end: null, states: []}; });
        await (await view.page.$("input#folder")).uploadFile(path.join(thousand, "many"));
        await settled(view, 1001, 60000);
        const t = await view.page.evaluate(() => window.fcwTest);
        const seconds = (t.end - t.start) / 1000;
        figure(`1,000 files of 312 bytes: the page ${seconds.toFixed(2)} s from the choice to the last row and its ZIP, ` +
               `the POSIX build's for loop ${loopSeconds.toFixed(2)} s (${(seconds / loopSeconds).toFixed(2)} ×)`);
        const during = t.states.filter((s) => s.busy === "yes" && s.rows < 1001);
        check("1,000 files: the list grew in steps while they ran", new Set(during.map((s) => s.rows)).size > 2, String(during.length));
        check("1,000 files: while they run, the ZIP link offers nothing", during.every((s) => !s.href && s.disabled === "true"),
              JSON.stringify(during.find((s) => s.href || s.disabled !== "true")));
        check("1,000 files: the summary always counts the rows shown", t.states.every((s) => s.summaryTurned === s.turnedRows),
              JSON.stringify(t.states.find((s) => s.summaryTurned !== s.turnedRows)));
        const progress = await view.page.evaluate(() => ({value: document.getElementById("progress")?.value, max: document.getElementById("progress")?.max,
                                                          text: document.getElementById("progress-text")?.textContent}));
        check("1,000 files: the progress counts them", progress.value === 1000 && progress.max === 1000 && progress.text === "1000 / 1000",
              JSON.stringify(progress));
        const zip = readZip(await zipOf(view));
        const turned = posix("CUBE.3d", cube).bytes;
        check("1,000 files: the ZIP holds them all, after the first choice", zip.entries.length === 1001 && zip.entries[0].name === "CUBE.3d" &&
              zip.entries.slice(1).every((e, i) => e.name === `many/CUBE${String(i + 1).padStart(4, "0")}.3d` && e.crcOk &&
              same(e.data, fs.readFileSync(path.join(loopDir, path.basename(e.name))))) && same(zip.entries[0].data, turned),
              String(zip.entries.length));
        const layout = await view.page.evaluate(() => {
            const heights = Array.from(document.querySelectorAll('#results li[data-file^="many/"]'), (li) => li.getBoundingClientRect().height);
            return {max: Math.max(...heights), line: parseFloat(getComputedStyle(document.querySelector("#results .path")).lineHeight),
                    wide: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight};
        });
        check("1,000 files: one line a row on a desktop, about 40 px", layout.max < 1.5 * layout.line + 12 && layout.max <= 44 &&
              layout.wide <= desktop.width && layout.height < 1001 * 44 + 2000, JSON.stringify(layout));
    });

    // Rows of every kind, and a screen reader's view of them with axe-core: no violation
    // with 1,000 rows and more, in both colour schemes; one live region (the summary and
    // the progress), the list not live; buttons named with their paths. At 390 px wide,
    // at most two lines a row. Only the rows with problems, on request.
    await section(async () => {
        const view = big_view;
        const dir = writeTree([["cube", cube], ["BAD.3d", corrupt], ["LONG.3d", polygons(5000)]], "kinds-");
        await (await view.page.$("input#files")).uploadFile(...["cube", "BAD.3d", "LONG.3d"].map((n) => path.join(dir, n)));
        await settled(view, 1004, 60000);
        await view.page.evaluate(() => document.querySelector('#results li[data-file="BAD.3d"] button.toggle')?.click());
        const regions = await view.page.evaluate(() => {
            const live = Array.from(document.querySelectorAll("[aria-live], [role=status], [role=log], [role=alert], output"));
            return {count: live.length, summary: live.length === 1 && live[0].contains(document.getElementById("summary")) &&
                    live[0].contains(document.getElementById("progress-text")), list: Boolean(document.getElementById("results").closest("[aria-live], [role=status]")),
                    heading: document.getElementById("results").closest("section")?.getAttribute("aria-labelledby"),
                    headingTag: document.getElementById("results-heading")?.tagName};
        });
        check("accessible: the summary and the progress are the one live region, the list is not", regions.count === 1 && regions.summary && !regions.list,
              JSON.stringify(regions));
        check("accessible: the results under a heading of their own", regions.heading === "results-heading" && regions.headingTag === "H2",
              JSON.stringify(regions));
        const named = async (selector) => {
            const handle = await view.page.$(selector);
            const node = handle && await view.page.accessibility.snapshot({root: handle, interestingOnly: false});
            return node && node.name;
        };
        check("accessible: a save button is named with its path", await named('li[data-file="many/CUBE0007.3d"] button.save') === "保存 save many/CUBE0007.3d");
        check("accessible: a messages button is named with its path",
              await named('li[data-file="many/CUBE0007.3d"] button.toggle') === "メッセージ messages of many/CUBE0007.3d");
        await view.page.evaluate(axe);
        for (const scheme of ["light", "dark"]) {
            await view.page.emulateMediaFeatures([{name: "prefers-color-scheme", value: scheme}]);
            const started = Date.now();
            const violations = await view.page.evaluate(async () => (await window.axe.run(document, {resultTypes: ["violations"]})).violations
                .map((v) => `${v.id} (${v.nodes.length}: ${v.nodes.slice(0, 2).map((n) => n.target.join(" ")).join(", ")})`));
            check(`axe-core, ${scheme}, ${await view.page.$$eval("#results li", (l) => l.length)} rows: no violation`, violations.length === 0,
                  violations.join("; "));
            console.log(`   axe-core over the page, ${scheme}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
        }
        await view.page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "light"}]);
        const visible = () => view.page.$$eval("#results li", (lis) => lis.filter((li) => li.getBoundingClientRect().height > 0).map((li) => li.dataset.file));
        await view.page.click("#problems");
        const only = await visible();
        check("only the rows with problems, on request", JSON.stringify(only) === JSON.stringify(["cube", "BAD.3d"]), JSON.stringify(only));
        await view.page.click("#problems");
        check("all the rows again", (await visible()).length === 1004);
        // (isMobile would reload the page.)
        await view.page.setViewport({width: 390, height: 844});
        const phone = await view.page.evaluate(() => {
            const line = parseFloat(getComputedStyle(document.querySelector("#results .path")).lineHeight);
            const tall = Array.from(document.querySelectorAll('#results li[data-file^="many/"]'), (li) => li.getBoundingClientRect().height);
            return {max: Math.max(...tall), line, wide: document.documentElement.scrollWidth};
        });
        check("at 390 px, two lines a row at most, nothing wider than the screen", phone.max <= 2 * phone.line + 14 && phone.wide <= 390,
              JSON.stringify(phone));

        await close("1,000 files", view);
    });

    // Stop ends the running batch after the file in hand, and the one waiting behind it:
    // their files get no row, the summary says how many were not run. The reads are
    // slowed down, as on a slow drive, so that the click comes while files remain.
    await section(async () => {
        const view = await open(() => {
            const read = Blob.prototype.arrayBuffer;
            Blob.prototype.arrayBuffer = function () {
                return new Promise((resolve) => setTimeout(resolve, 150)).then(() => read.call(this));
            };
            window.fcwTestChanges = 0;
            document.addEventListener("change", () => ++window.fcwTestChanges, true);
        }, desktop);
        // The folder's choice first: under load Chromium may tell of a folder after a file
        // chosen later, and the batches run in the order they are told of.
        await (await view.page.$("input#folder")).uploadFile(path.join(thousand, "many"));
        await view.page.waitForFunction(() => window.fcwTestChanges === 1, {timeout: 20000}).catch(() => {});
        await (await view.page.$("input#files")).uploadFile(path.join(many, "CUBE.3d"));
        await view.page.waitForFunction(() => window.fcwTestChanges === 2 && document.querySelectorAll("#results li").length > 0, {timeout: 20000})
            .catch(() => {});
        await view.page.click("#stop");
        await view.page.waitForFunction(() => document.body.dataset.busy === "no", {timeout: 30000}).catch(() => {});
        const rows = await view.page.$$eval("#results li", (l) => l.length);
        const behind = await view.page.$$eval('#results li[data-file="CUBE.3d"]', (l) => l.length);
        const summary = await summaryOf(view);
        const stop = await view.page.$eval("#stop", (e) => e.hidden);
        check("stop: the batch ended part way, the one behind it not run", rows > 0 && rows < 1000 && behind === 0, `${rows}, ${behind}`);
        check("stop: the summary says how many were not run", summary.includes(`(${1001 - rows} not run: stopped)`) &&
              summary.includes(`turned over: ${rows}, other: 0`), summary);
        check("stop: gone once nothing runs", stop);
        const zip = readZip(await zipOf(view));
        check("stop: the ZIP holds the rows turned over", zip.entries.length === rows, String(zip.entries.length));

        // Clear empties the list; a choice after it starts a new one.
        await view.page.click("#clear");
        const cleared = await view.page.evaluate(() => ({rows: document.querySelectorAll("#results li").length, summary: document.getElementById("summary").textContent,
                                                         all: document.getElementById("all").hidden, list: document.getElementById("list").hidden}));
        check("clear: the list, the summary and the ZIP gone", cleared.rows === 0 && cleared.summary === "" && cleared.all && cleared.list,
              JSON.stringify(cleared));
        await (await view.page.$("input#files")).uploadFile(path.join(many, "CUBE.3d"));
        await settled(view, 1);
        check("clear: a choice after it starts a new list", /turned over: 1, other: 0\)$/.test(await summaryOf(view)), await summaryOf(view));
        checkZip("clear, then a choice", await zipOf(view), [["CUBE.3d", posix("CUBE.3d", cube).bytes]]);
        await close("stop and clear", view);
    });

    // Screenshots of a page with the rows of drops (on a phone, of choices), at desktop and
    // phone size (as a phone shows it: its own width, touch, the page's viewport), in the dark scheme and at 200%
    // zoom (half the width in CSS pixels, two device pixels each), one row's messages
    // open; the rows come first on the screen, and nothing is wider than it.
    for (const [label, viewport, scheme] of [["desktop-1280x800", desktop, "light"],
                                             ["phone-390x844", {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true}, "light"],
                                             ["dark-1280x800", desktop, "dark"],
                                             ["zoom-200-1280x800", {width: 640, height: 400, deviceScaleFactor: 2}, "light"]]) {
        // A phone's browser has no File System Access and takes no drop: there the files
        // are chosen.
        const phone = viewport.isMobile;
        const view = await open(phone ? () => { delete window.showOpenFilePicker; } : null, viewport);
        await view.page.emulateMediaFeatures([{name: "prefers-color-scheme", value: scheme}]);
        if (phone) {
            await (await view.page.$("input#folder")).uploadFile(path.join(root, "models"));
            await (await view.page.$("input#files")).uploadFile(path.join(root, "L.3d"));
            await settled(view, inModels.length + 1);
        } else {
            await drop(view, [path.join(root, "models"), path.join(root, "models/sub"), path.join(root, "L.3d")]);
            await settled(view, dropped);
        }
        await view.page.evaluate(() => document.querySelector("#results li:nth-child(2) button.toggle")?.click());
        fs.mkdirSync(shots, {recursive: true});
        const file = path.join(shots, `${label}.png`);
        await view.page.screenshot({path: file, fullPage: label.startsWith("zoom")});
        check(`${label}: screenshot written`, fs.existsSync(file) && fs.statSync(file).size > 1000);
        const layout = await view.page.evaluate(() => ({
            wide: document.documentElement.scrollWidth, width: window.innerWidth,
            row: document.querySelector("#results li").getBoundingClientRect().top,
            about: document.querySelector("#about").getBoundingClientRect().top,
            all: document.querySelector("#all").getBoundingClientRect().bottom,
            background: getComputedStyle(document.body).backgroundColor,
        }));
        // (A phone widens its layout to the page's content, so the screen's own width is the measure.)
        check(`${label}: nothing wider than the screen`, layout.wide <= viewport.width && layout.width === viewport.width,
              JSON.stringify(layout));
        check(`${label}: the first row and the ZIP link on the first screen, the explanations after the rows`,
              (viewport.height < 500 || (layout.row < viewport.height && layout.all < viewport.height)) && layout.about > layout.row, JSON.stringify(layout));
        const [r, g, b, alpha = 1] = layout.background.match(/[\d.]+/g).map(Number);
        const level = (r + g + b) / 3;
        check(`${label}: a ${scheme} page`, alpha === 1 && (scheme === "dark" ? level < 60 : level > 200), layout.background);
        await close(label, view);
    }

    // Any size, little memory: a 200 MB file and one over 4 GiB (sparse) beside a small
    // one. Only their first 48,000 bytes are read into the page, the turned file is saved
    // whole (its rest as it was), the ZIP holds the 200 MB one and says the other cannot
    // go into it; the browser's memory grows by less than 64 MB through all of it.
    await section(async () => {
        const dir = fs.mkdtempSync(path.join(work, "big-"));
        const makeBig = (file, size, head) => {
            fs.writeFileSync(file, head);
            const fd = fs.openSync(file, "r+");
            fs.writeSync(fd, Buffer.from("the rest, kept"), 0, 14, limit + 5);
            fs.writeSync(fd, Buffer.from("the end"), 0, 7, size - 7);
            fs.closeSync(fd);
            fs.utimesSync(file, made, made);
        };
        const head = polygons(4000);
        makeBig(path.join(dir, "BIG.3d"), 200 * 1024 * 1024, head);
        makeBig(path.join(dir, "HUGE.3d"), 2 ** 32 + 12, head);
        fs.writeFileSync(path.join(dir, "SMALL.3d"), cube);
        fs.utimesSync(path.join(dir, "SMALL.3d"), made, made);
        const posixDir = fs.mkdtempSync(path.join(work, "big-posix-"));
        makeBig(path.join(posixDir, "BIG.3d"), 200 * 1024 * 1024, head);
        const posixRun = spawnSync(posix_fcw, ["BIG.3d"], {cwd: posixDir});
        const view = await open(null, desktop);
        await sleep(500);
        const pids = processTree(browser.process().pid);
        const base = residentBytes(pids);
        let peak = base;
        const sampler = setInterval(() => { peak = Math.max(peak, residentBytes(pids)); }, 20);
        await (await view.page.$("input#files")).uploadFile(...["BIG.3d", "HUGE.3d", "SMALL.3d"].map((n) => path.join(dir, n)));
        await settled(view, 3, 60000);
        const running = (peak - base) / (1024 * 1024);
        check("a 200 MB file: the browser's memory grows by less than 64 MB while it runs", running < 64, running.toFixed(1));
        const rows = await rowsOf(view, false);
        const save = await view.page.$('li[data-file="BIG.3d"] button.save');
        const saved = save && await download(view, save, fs.mkdtempSync(path.join(work, "big-saved-")));
        const zipFile = await zipOf(view, fs.mkdtempSync(path.join(work, "big-zip-")));
        clearInterval(sampler);
        const growth = (peak - base) / (1024 * 1024);
        figure(`a 200 MB file and a 4 GiB one: the browser's memory grew by ${running.toFixed(1)} MB as they ran, ` +
               `${growth.toFixed(1)} MB through their downloads (at most 64 MB)`);
        check("a 200 MB file: the browser's memory grows by less than 64 MB through its downloads", growth < 64, growth.toFixed(1));
        check("a 200 MB file: turned over, as the POSIX build does", rows[0] && rows[0].status === "0" && posixRun.status === 0 &&
              rows[0].messages === posixRun.stdout.toString("utf8").slice(bannerOf(posixRun.stdout.toString("utf8")).length), JSON.stringify(rows[0]));
        check("a 200 MB file: saved whole, as the POSIX build leaves it", saved && sameFiles(saved.file, path.join(posixDir, "BIG.3d")));
        const huge = rows.find((r) => r.file === "HUGE.3d") || {notes: []};
        check("a file over 4 GiB: turned over, and not in the ZIP, which says so", huge.status === "0" &&
              huge.notes.some((n) => /Not in the ZIP, which holds up to 4 GB/.test(n)), JSON.stringify(huge));
        const zip = zipFile ? readZip(fs.readFileSync(zipFile)) : {entries: []};
        check("a 200 MB file: in the ZIP whole, with the small one", zip.entries.length === 2 && zip.entries[0].name === "BIG.3d" &&
              zip.entries[0].crcOk && zip.entries[0].size === 200 * 1024 * 1024 && zip.entries[1].name === "SMALL.3d",
              JSON.stringify(zip.entries.map((e) => [e.name, e.size, e.crcOk])));
        await close("a 200 MB file", view);
        for (const d of [dir, posixDir]) {
            fs.rmSync(d, {recursive: true, force: true});
        }
    });

    await browser.close();
    const html = fs.readFileSync(page_path);
    const module = Buffer.from(/atob\("([^"]*)"\)/.exec(html.toString("latin1"))[1], "base64");
    check("the page's module is WebAssembly", module.subarray(0, 4).toString("latin1") === "\0asm");
    figure(`fcw.html: ${html.length} bytes (${(html.length / 1024).toFixed(1)} KB), its WebAssembly module ${module.length} bytes ` +
           `(${(module.length / 1024).toFixed(1)} KB)`);
    if (figures_file) {
        fs.writeFileSync(figures_file, figures.join("\n") + "\n");
    }
    console.log(`web page: ${passed} passed, ${failed} failed; screenshots in ${shots}`);
    process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
    console.log(`FAIL: ${error && error.stack ? error.stack : error}`);
    process.exit(1);
});
