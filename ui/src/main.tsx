// The page's entry. pdf.js's worker reads its own script of over a megabyte before it can open a
// document; it is started here, once pdf.js itself is read, while the rest of the interface is
// still being fetched and read, rather than after all of it.
import { startRenderer } from "./editor/renderer";

startRenderer();
void import("./app");
