import { createRoot } from "react-dom/client";
import { editorViewStore } from "./editor";
import { AppRoot } from "./shell/AppRoot";
import { narrowInterfaceFont } from "./shell/interfaceFont";
import { installEventSink } from "./shell/native";
import { applyTheme, watchSystemTheme } from "./shell/settings";
import { appStore } from "./shell/store";
import { bindTextUndo } from "./shell/textUndo";
import { resetAutosaveClock, startUp } from "./shell/windowDuties";
import "./shell/styles.css";

installEventSink();

// The journeys reach the stores to set up what no tool makes yet. Nothing but our own page runs
// in the window, so this opens nothing to anyone else.
Object.assign(window, { __quirevaleStore: appStore, __quirevaleViews: editorViewStore });

// The interface draws its own menus; the web view's menu stays only where text is edited.
document.addEventListener("contextmenu", (event) => {
  const target = event.target as HTMLElement | null;
  if (!target?.closest("input, textarea")) event.preventDefault();
});

bindTextUndo();
resetAutosaveClock();
applyTheme();
watchSystemTheme();
narrowInterfaceFont();
// The questions of start-up go out now, so that the start-up files are read while React draws its
// first, empty frame; an effect of the root would ask them only after that frame.
void startUp();

const root = document.getElementById("root");
if (root) createRoot(root).render(<AppRoot />);
