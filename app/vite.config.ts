import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // One script and one style sheet: the shell serves exactly these.
    cssCodeSplit: false,
    // Everything ships inside the executable; one large script is intended.
    chunkSizeWarningLimit: 8192,
    rollupOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: (info) =>
          info.names.some((n) => n.endsWith(".css")) ? "assets/index-[hash][extname]" : "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    // A loaded machine runs a test several times slower than a quiet one: the
    // slowest here take about 1.5 s quiet and 6 s with every core kept busy.
    testTimeout: 30_000,
  },
});
