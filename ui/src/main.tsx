// The page's entry. pdf.js's worker reads its own script of over a megabyte before it can open a
// document; it is started first, and reads that script while pdf.js and the rest of the interface
// are fetched and read.
import { startRenderer } from "./editor/renderer";

startRenderer();
void import("./app");
