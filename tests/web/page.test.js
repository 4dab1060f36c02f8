// Runs fcw.html in a real browser (Chromium, headless, driven by puppeteer-core), opened
// from disk with file://, on real files chosen through its file input, and compares what
// the page shows and what it lets the user download with what the POSIX build prints and
// leaves on disk for the same files.
// usage: node page.test.js FCW_HTML POSIX_FCW CHROMIUM WORK_DIR

"use strict";
const fs = require("fs");
const path = require("path");
const {spawnSync} = require("child_process");
const puppeteer = require("puppeteer-core");

const [page_path, posix_fcw, chromium, work] = process.argv.slice(2);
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
const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

// Records as the file format gives them: kind, three values, then two fixed words.
function record(kind, v0, v1, v2) {
    const b = Buffer.alloc(12);
    b.writeInt16LE(v0, 0);
    b.writeInt16LE(v1, 2);
    b.writeInt16LE(v2, 4);
    b.writeUInt16LE(kind, 6);
    b.writeUInt16LE(0x1234, 8);
    b.writeUInt16LE(0xbeef, 10);
    return b;
}
const s_kind = 0x0053, p_kind = 0x0050;
const cube = fs.readFileSync(path.join(__dirname, "../../examples/cube.3d"));
const big = Buffer.concat([...Array.from({length: 4000}, (_, i) => record(i % 3 ? s_kind : p_kind, i, -i, 7)), record(0x7a7a, 1, 2, 3)]);
const corrupt = Buffer.concat([record(s_kind, 1, 2, 3), record(s_kind, 4, 5, 6), record(0x0153, 7, 8, 9)]);

// The POSIX build's answer for one file: its output, status and the bytes it leaves.
function posix(name, bytes) {
    const dir = fs.mkdtempSync(path.join(work, "posix-"));
    fs.writeFileSync(path.join(dir, name), bytes);
    const run = spawnSync(posix_fcw, [name], {cwd: dir});
    return {output: run.stdout.toString("utf8"), status: run.status, bytes: fs.readFileSync(path.join(dir, name))};
}

(async () => {
    const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", `--user-data-dir=${path.join(work, "profile")}`];
    // Chromium will not start as root with its sandbox; a user's browser keeps it.
    if (process.getuid && process.getuid() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({executablePath: chromium, args});
    const downloads = path.join(work, "downloads");

    // run(label, files): opens the page afresh, chooses the files, waits for every run,
    // and returns the log, the offered downloads and the requests the page made.
    async function run(label, files) {
        const dir = fs.mkdtempSync(path.join(work, "chosen-"));
        const paths = files.map(([name, bytes]) => {
            fs.writeFileSync(path.join(dir, name), bytes);
            return path.join(dir, name);
        });
        const page = await browser.newPage();
        const requests = [];
        page.on("request", (r) => requests.push(r.url()));
        const client = await page.createCDPSession();
        fs.rmSync(downloads, {recursive: true, force: true});
        fs.mkdirSync(downloads);
        await client.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
        await page.goto("file://" + path.resolve(page_path));
        const input = await page.$("input#files");
        await input.uploadFile(...paths);
        await page.waitForFunction((n) => document.body.dataset.busy === "no" && document.body.dataset.runs === String(n),
                                   {timeout: 30000}, files.length);
        const log = await page.$eval("#log", (e) => e.textContent);
        const links = await page.$$eval("a.result", (as) => as.map((a) => a.download));
        const texts = await page.$$eval("a.result", (as) => as.map((a) => a.textContent));
        const got = {};
        for (const [i, name] of links.entries()) {
            await page.evaluate((k) => document.querySelectorAll("a.result")[k].click(), i);
            const target = path.join(downloads, name);
            for (let i = 0; i < 100 && !fs.existsSync(target); ++i) {
                await new Promise((r) => setTimeout(r, 50));
            }
            got[name] = fs.existsSync(target) ? fs.readFileSync(target) : null;
        }
        await page.close();
        const network = requests.filter((u) => !u.startsWith("file:") && !u.startsWith("blob:") && !u.startsWith("data:"));
        check(`${label}: nothing sent anywhere`, network.length === 0, network.join(" "));
        return {log, links, texts, got};
    }

    // Each case: the files chosen together; the page must show what the POSIX build
    // prints for them, one run after another, and offer each turned file under its own
    // name with the bytes the POSIX build leaves, and nothing for the others.
    const cases = [
        ["the sample cube", [["CUBE.3d", cube]]],
        ["a corrupt file", [["BAD.3d", corrupt]]],
        ["an empty file", [["EMPTY.3d", Buffer.alloc(0)]]],
        ["48,012 bytes", [["BIG.3d", big]]],
        ["a name without an extension", [["cube", cube]]],
        ["several files at once", [["ONE.3d", cube], ["TWO.3D", corrupt], ["THREE.3d", big.subarray(0, 600)]]],
    ];
    for (const [label, files] of cases) {
        const page = await run(label, files);
        const want = files.map(([name, bytes]) => [name, posix(name, bytes)]);
        const wantLog = want.map(([, w]) => w.output).join("");
        check(`${label}: messages as the POSIX build prints them`, page.log === wantLog,
              JSON.stringify(page.log) + " against " + JSON.stringify(wantLog));
        const offered = want.filter(([, w]) => w.status === 0).map(([name]) => name);
        check(`${label}: a link for each run with status 0, and no other`,
              JSON.stringify(page.links) === JSON.stringify(offered), `${page.links} against ${offered}`);
        for (const [name, w] of want) {
            if (w.status === 0) {
                check(`${label}: ${name} downloaded as the POSIX build leaves it`, page.got[name] && same(page.got[name], w.bytes));
            }
        }
    }
    check("48,012 bytes: the turned file keeps its last 12 bytes",
          same(posix("BIG.3d", big).bytes.subarray(48000), big.subarray(48000)));

    // Names that could act on a screen or reorder the text: the log and the links show
    // them masked, as a terminal does (the download keeps the name itself).
    {
        const names = [["ctl\x1b[2J.3d", "ctl?[2J.3d"], ["csi\u009b2J.3d", "csi?2J.3d"],
                       ["invoice\u202ed3.3d", "invoice?d3.3d"]];
        const page = await run("names with controls", names.map(([name]) => [name, cube]));
        for (const [name, masked] of names) {
            const want = posix(name, cube).output.split(name).join(masked);
            check(`${JSON.stringify(name)}: shown as ${masked} in the log`, page.log.includes(want), JSON.stringify(page.log));
            check(`${JSON.stringify(name)}: shown as ${masked} in its link`, page.texts.includes(masked), JSON.stringify(page.texts));
            check(`${JSON.stringify(name)}: downloaded under its own name`, page.links.includes(name));
        }
    }

    // The page's Content Security Policy forbids every connection: a request made from
    // the page is refused by the browser itself.
    {
        const page = await browser.newPage();
        await page.goto("file://" + path.resolve(page_path));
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
        await page.goto("file://" + path.resolve(page_path));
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

    // Writing back in place: Chromium's file handles cannot be had headless without a
    // dialog, so a stand-in handle takes the write. Like the real one, it changes the
    // file only at close(); the page reads the file again before it says it was written.
    // One stand-in stores what it is given, the other loses it.
    for (const [label, keeps] of [["written back in place", true], ["a write-back in place that is lost", false]]) {
        const page = await browser.newPage();
        await page.goto("file://" + path.resolve(page_path));
        const result = await page.evaluate(async (bytes, keeps) => {
            let stored = new Uint8Array(bytes);
            let closed = false;
            const file = new File([stored], "CUBE.3d");
            const handle = {
                getFile: async () => new File([stored], "CUBE.3d"),
                createWritable: async () => {
                    const pending = [];
                    return {
                        write: async (blob) => pending.push(...new Uint8Array(await blob.arrayBuffer())),
                        close: async () => {
                            closed = true;
                            if (keeps) {
                                stored = new Uint8Array(pending);
                            }
                        },
                    };
                },
            };
            await runAll([file], [handle]);
            const button = document.querySelector("button.write-back");
            button.click();
            for (let i = 0; i < 100 && !/written back|not written back/.test(button.textContent); ++i) {
                await new Promise((r) => setTimeout(r, 20));
            }
            return {stored: Array.from(stored), closed, text: button.textContent};
        }, Array.from(cube), keeps);
        check(`${label}: the writable closed`, result.closed);
        if (keeps) {
            check(`${label}: the turned file whole`, same(result.stored, posix("CUBE.3d", cube).bytes));
            check(`${label}: the page says so`, /^書き戻しました/.test(result.text), result.text);
        } else {
            check(`${label}: the page says it was not written back`, /not written back/.test(result.text), result.text);
        }
        await page.close();
    }

    await browser.close();
    console.log(`web page: ${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
    console.log(`FAIL: ${error && error.stack ? error.stack : error}`);
    process.exit(1);
});
