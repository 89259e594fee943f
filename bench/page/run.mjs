// Usage, from the repository root after `npm ci` in app/: node bench/page/run.mjs
// Bundles bench.ts with the page's own bundler (from app/node_modules) and runs it
// in plain Node, so the timed code is what the page ships. Figures go to stdout as
// name=value lines; how many messages each pass kept goes to stderr.
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const require = createRequire(join(here, "../../app/package.json"));
const { rolldown } = await import(pathToFileURL(require.resolve("rolldown")).href);

const dir = mkdtempSync(join(tmpdir(), "orvane-bench-"));
try {
  const bundle = await rolldown({
    input: join(here, "bench.ts"),
    platform: "node",
    transform: { define: { "process.env.NODE_ENV": '"production"' } },
    logLevel: "silent",
  });
  await bundle.write({ dir, format: "esm", entryFileNames: "bench.mjs" });
  await bundle.close();
  await import(pathToFileURL(join(dir, "bench.mjs")).href);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
