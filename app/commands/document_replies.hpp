#pragma once
// The answer of export_document, as compact JSON:
// {"report":{...},"verify":[...],"path":...,"validated":true}. render_document answers the PDF's bytes
// themselves. The records belong to the export, whose body fills them.

#include "export/export_document.hpp"
