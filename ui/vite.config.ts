import { cpSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const here = dirname(fileURLToPath(import.meta.url));
const pdfjsDir = resolve(here, "node_modules/pdfjs-dist");

// pdf.js fetches its character maps, standard fonts and image decoders (JBIG2, JPEG 2000) at run
// time; the window serves only what the build put into dist, so they are copied there.
function pdfjsData(): Plugin {
  return {
    name: "pdfjs-data",
    apply: "build",
    writeBundle(options) {
      const out = options.dir ?? resolve(here, "dist");
      for (const folder of ["cmaps", "standard_fonts", "wasm"]) {
        cpSync(resolve(pdfjsDir, folder), resolve(out, "pdfjs", folder), { recursive: true });
      }
    },
  };
}

export default defineConfig({
  base: "./",
  esbuild: { jsx: "automatic" },
  plugins: [pdfjsData()],
  build: {
    outDir: "dist",
    target: "safari16",
    chunkSizeWarningLimit: 4096,
    // The page's entry starts pdf.js's worker and then imports the interface. With the interface's
    // styles in a file of their own, linked from the page, that import waits for nothing; a
    // preload of its chunk was fetched and then fetched again by the import.
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: {
      // lucide-react marks its modules "use client", a directive for server rendering that a bundle
      // for one page drops as it should; the warning would say so on every build.
      onwarn(warning, warn) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE" && warning.message.includes('"use client"')) return;
        warn(warning);
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/testSetup.ts"],
    // Each test file gets a jsdom of its own; a worker per core leaves nothing for the build beside it.
    maxWorkers: Number(process.env.QV_JOBS) || 4,
  },
});
