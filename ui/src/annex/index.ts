// The annex organiser joins the shell as its bundles' view and the target of files dropped on them.

import { provideAnnexOrganiser } from "../shell/views";
import { AnnexEditor } from "./AnnexEditor";
import { addFilesToAnnex, newAnnexProject } from "./bundle";

provideAnnexOrganiser({ AnnexEditor, newAnnexProject, addFilesToAnnex });
