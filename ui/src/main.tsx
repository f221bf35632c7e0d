import { createRoot } from "react-dom/client";
import { installEventSink } from "./bridge";

installEventSink();
const root = document.getElementById("root");
if (root) createRoot(root).render(<div className="app" />);
