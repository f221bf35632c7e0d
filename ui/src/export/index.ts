// Exporting opens from the toolbar, the shortcut and the inspector's clean copy.

import { provideDialogs } from "../shell/dialogs";
import { openExportDialog } from "./exportFlow";

provideDialogs({ export: openExportDialog });
