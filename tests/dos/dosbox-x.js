// Runs RUN.BAT of a folder in DOSBox-X, headless, as the npm package "emulators" builds it
// to WebAssembly, then brings every file of the emulated C: drive back into the folder.
// usage: node dosbox-x.js EMULATORS_DIR MACHINE CPUTYPE FOLDER
//   MACHINE: pc98 or ibm; CPUTYPE: 8086, 286 or 386. The batch must end by writing
//   DONE.TXT, and must not end with EXIT. FCW_DOSBOX_CYCLES, when set, fixes the cycles a
//   millisecond the emulated processor runs (so that times are the emulated machine's).
//
// The PC-98 machine of this build stops at boot ("RuntimeError: unreachable") where its
// keyboard and console code (INT18_PC98_Handler, device_CON::GetInformation,
// device_CON::Read) asks for a sleep that the emulator's asynchronous layer cannot take
// there. And on either machine a sleep inside LocalFile::UpdateLocalDateTime, where
// DOSBox-X runs real-mode code to date a file it closes or flushes, breaks that close:
// the shell's redirection then goes to the console, and the emulator stops ("RuntimeError:
// null function") when DOS closes the program's files. The sleeps come by the clock, so
// the busier the machine, the more often (up to a third of the runs under load; none in
// over 400 with the skip). Such a sleep may be skipped, so a copy of the package's files
// is made for each run, and its sleep skips itself when one of those functions is on the
// call stack. The pinned files must have the shape this expects, or the run stops and
// says so.

"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

const [emulatorsDir, machine, cputype, folder] = process.argv.slice(2);
if (!folder || !["pc98", "ibm"].includes(machine) || !["8086", "286", "386"].includes(cputype)) {
    console.error("usage: node dosbox-x.js EMULATORS_DIR pc98|ibm 8086|286|386 FOLDER");
    process.exit(2);
}

function fail(message) {
    console.error(`dosbox-x.js: ${message}`);
    process.exit(1);
}

// The copy, and the patch.
const dist = path.join(emulatorsDir, "dist");
const copy = fs.mkdtempSync(path.join(os.tmpdir(), "fcw-dosbox-x-"));
for (const name of ["emulators.js", "wdosbox-x.js", "wdosbox-x.wasm", "wdosbox-x.js.symbols"]) {
    fs.copyFileSync(path.join(dist, name), path.join(copy, name));
}
process.on("exit", () => fs.rmSync(copy, {recursive: true, force: true}));
// The runner's timeout ends a run that hangs with SIGTERM; the copy goes all the same.
process.on("SIGTERM", () => process.exit(1));

const sleepHead = "function syncSleep(ms,nonSkippable){";
const script = fs.readFileSync(path.join(copy, "wdosbox-x.js"), "utf8");
if (script.split(sleepHead).length !== 2) {
    fail("wdosbox-x.js no longer has the one syncSleep this patches: the pinned emulators package has changed");
}
fs.writeFileSync(path.join(copy, "wdosbox-x.js"), script.replace(sleepHead,
    sleepHead + "if(!nonSkippable&&globalThis.fcwSleepMaySkip&&globalThis.fcwSleepMaySkip())return;"));

const unhandled = ["INT18_PC98_Handler()", "device_CON::GetInformation()",
    "device_CON::Read(unsigned char*, unsigned short*)", "LocalFile::UpdateLocalDateTime()"];
const frames = [];
for (const line of fs.readFileSync(path.join(copy, "wdosbox-x.js.symbols"), "utf8").split("\n")) {
    const colon = line.indexOf(":");
    if (unhandled.includes(line.slice(colon + 1))) {
        frames.push(`wasm-function[${line.slice(0, colon)}]`);
    }
}
if (frames.length !== unhandled.length) {
    fail(`wdosbox-x.js.symbols names ${frames.length} of the ${unhandled.length} functions expected`);
}
globalThis.fcwSleepMaySkip = () => {
    const limit = Error.stackTraceLimit;
    Error.stackTraceLimit = Infinity;
    const stack = new Error().stack;
    Error.stackTraceLimit = limit;
    return frames.some((frame) => stack.includes(frame));
};

// The files of the folder, for the C: drive.
function filesOf(dir, prefix = "") {
    const out = [];
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
        const name = prefix + entry.name;
        if (entry.isDirectory()) {
            out.push(...filesOf(path.join(dir, entry.name), name + "/"));
        } else if (entry.isFile()) {
            out.push({path: name, contents: new Uint8Array(fs.readFileSync(path.join(dir, entry.name)))});
        }
    }
    return out;
}

const conf = [
    "[dosbox]",
    machine === "pc98" ? "machine=pc98" : "machine=svga_s3",
    "memsize=16",
    "[cpu]",
    "core=normal",
    `cputype=${cputype}`,
    ...(process.env.FCW_DOSBOX_CYCLES ? [`cycles=${process.env.FCW_DOSBOX_CYCLES}`] : []),
    // The PC-98 machine also stops at boot with a mouse.
    "[dos]",
    "int33=false",
    "hard drive data rate limit=0",
    "[pc98]",
    "pc-98 bus mouse=false",
    "[autoexec]",
    "mount c .",
    // The same folder as a second drive, for a file seen on another drive.
    "mount d .",
    "c:",
    "CALL RUN.BAT",
    "echo fcw-batch-done",
    "",
].join("\n");

// Every file of a tree from fsTree, as paths.
function pathsOf(node, prefix = "") {
    const out = [];
    for (const child of node.nodes || []) {
        const name = prefix + child.name;
        if (child.nodes) {
            if (child.name !== ".jsdos") {
                out.push(...pathsOf(child, name + "/"));
            }
        } else {
            out.push(name);
        }
    }
    return out;
}

require(path.join(copy, "emulators.js"));
const emulators = globalThis.emulators;
emulators.pathPrefix = copy + "/";

(async () => {
    const ci = await emulators.dosboxXNode([{dosboxConf: conf, jsdosConf: {version: "8"}}, ...filesOf(folder)]);
    // What the DOS shell shows, for the log.
    ci.events().onStdout((text) => process.stdout.write(text.replace(/\x1b\[[0-9;]*m/g, "")));
    // The end of the batch shows on the console as its last line, a marker. The files are
    // not looked at before: asking for the tree while programs run upsets the emulator
    // now and then (it ends with "null function" as a program closes its files). A file
    // is read only once it is known to be there: reading one that does not exist yet
    // spoils later reads of that name.
    const marker = "fcw-batch-done";
    let shown = "";
    ci.events().onStdout((text) => { shown += text; });
    const seconds = Number(process.env.FCW_DOSBOX_SECONDS || 120);
    const deadline = Date.now() + seconds * 1000;
    while (!shown.includes(marker)) {
        if (Date.now() > deadline) {
            fail(`the batch did not end within ${seconds} s`);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const paths = pathsOf(await ci.fsTree());
    if (!paths.includes("DONE.TXT")) {
        fail("the batch ended without writing DONE.TXT");
    }
    for (const name of paths) {
        const target = path.join(folder, name);
        fs.mkdirSync(path.dirname(target), {recursive: true});
        fs.writeFileSync(target, await ci.fsReadFile(name));
    }
    // With an 8086 the PC-98 machine throws on the way out; every result is in by now.
    await ci.exit().catch(() => {});
    process.exit(0);
})().catch((error) => fail(String(error && error.stack ? error.stack : error)));
