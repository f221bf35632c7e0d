// The texts of saving projects, their versions, autosave and recovery.

export const projectsHe = {
  "action.saveProject": "שמירת פרויקט",
  "action.saveProjectAs": "שמירת פרויקט בשם…",
  "annex.openVersion": "פתיחה",
  "annex.noVersions": "אין עדיין גרסאות קודמות. גרסה נשמרת בכל פעם ששומרים מעל הפרויקט.",
  "annex.untitled": "תיק נספחים חדש",
  "annex.versions": "גרסאות קודמות…",
  "busy.autosaving": "שומר עותק לשחזור…",
  "confirm.quitLostBody":
    "לא ניתן היה לשמור עותק לשחזור של {names}. אם תצאו עכשיו, השינויים שלא נשמרו יאבדו. לצאת בכל זאת?",
  "err.save": "השמירה נכשלה: {error}",
  "versions.hint": "גרסה נפתחת כעותק חדש שלא נשמר; הפרויקט עצמו אינו משתנה.",
  "versions.savedAt": "כפי שנשמר ב-{time}",
  "versions.title": 'גרסאות קודמות של "{name}"',
  "versions.what":
    "בכל שמירה מעל הפרויקט נשמר כאן מה שהיה בו לפניה, עם שעת השמירה שבה נכתב. המצב שנשמר אחרון נמצא בפרויקט עצמו ואינו ברשימה.",
  "warn.reloadedFewerPages":
    '"{name}" נטען מחדש, ויש בו עכשיו פחות עמודים. {n} עמודים שהציגו עמודים שאינם קיימים עוד הפכו לעמודים ריקים.',
};

export const projectsEn: Record<keyof typeof projectsHe, string> = {
  "action.saveProject": "Save project",
  "action.saveProjectAs": "Save project as…",
  "annex.openVersion": "Open",
  "annex.noVersions": "No earlier versions yet. One is kept each time the project is saved over.",
  "annex.untitled": "New annex bundle",
  "annex.versions": "Previous versions…",
  "busy.autosaving": "Keeping a recovery copy…",
  "confirm.quitLostBody":
    "A recovery copy of {names} could not be written. If you quit now, the unsaved changes are lost. Quit anyway?",
  "err.save": "The project could not be saved: {error}",
  "versions.hint": "A version opens as a new, unsaved copy; the project itself does not change.",
  "versions.savedAt": "As saved on {time}",
  "versions.title": 'Previous versions of "{name}"',
  "versions.what":
    "Each time the project is saved over, what it held until then is kept here, with the time it was saved. The last save is the project itself and is not listed.",
  "warn.reloadedFewerPages":
    '"{name}" was reloaded and now has fewer pages. {n} pages that showed pages it no longer has became blank pages.',
};
