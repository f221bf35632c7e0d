// The inspector opens for a document's sources, and for a file just written.

import { provideDialogs } from "../shell/dialogs";
import { inspectExportedFile, openInspector } from "./inspector";

provideDialogs({ inspect: openInspector, inspectFile: inspectExportedFile });
