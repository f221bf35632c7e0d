import { createRoot } from "react-dom/client";
import { AppRoot } from "./shell/AppRoot";
import { installEventSink } from "./shell/native";
import { applyTheme, watchSystemTheme } from "./shell/settings";
import { bindTextUndo } from "./shell/textUndo";
import { resetAutosaveClock } from "./shell/windowDuties";
import "./shell/styles.css";

installEventSink();

// The interface draws its own menus; the web view's menu stays only where text is edited.
document.addEventListener("contextmenu", (event) => {
  const target = event.target as HTMLElement | null;
  if (!target?.closest("input, textarea")) event.preventDefault();
});

bindTextUndo();
resetAutosaveClock();
applyTheme();
watchSystemTheme();

const root = document.getElementById("root");
if (root) createRoot(root).render(<AppRoot />);
