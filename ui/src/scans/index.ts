// Recognising and straightening scanned pages, both offered in the editor's toolbar menu.

import { provideDialogs } from "../shell/dialogs";
import { openOcrDialog } from "./ocr";
import { openStraightenDialog } from "./straighten";

provideDialogs({ recognise: openOcrDialog, straighten: openStraightenDialog });
