// A saved project's autosaved versions, offered from the start page, the editor and the bundles.

import { provideDialogs } from "../shell/dialogs";
import { openVersionsDialog } from "./VersionsDialog";

provideDialogs({ versions: openVersionsDialog });
