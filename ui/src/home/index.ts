// The layout of images made into pages, asked by the start page and by the editor's insertion.

import { provideDialogs } from "../shell/dialogs";
import { askImageLayout } from "./ImagesToPdfDialog";

provideDialogs({ imageLayout: askImageLayout });
