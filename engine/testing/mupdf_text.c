/* A reader that is not ours for the tests: the text of every page of a PDF as MuPDF's structured
 * text extracts it, one line of the file for each of MuPDF's lines, pages one after another. */
#include <mupdf/fitz.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s file.pdf\n", argv[0]);
        return 2;
    }
    fz_context* ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    if (!ctx) return 1;
    int status = 0;
    fz_document* doc = NULL;
    fz_output* out = NULL;
    fz_var(doc);
    fz_var(out);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, argv[1]);
        out = fz_stdout(ctx);
        const int pages = fz_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i) {
            fz_stext_options options = {0};
            fz_stext_page* text = fz_new_stext_page_from_page_number(ctx, doc, i, &options);
            fz_try(ctx) fz_print_stext_page_as_text(ctx, out, text);
            fz_always(ctx) fz_drop_stext_page(ctx, text);
            fz_catch(ctx) fz_rethrow(ctx);
        }
        fz_flush_output(ctx, out);
    }
    fz_catch(ctx) {
        fprintf(stderr, "%s\n", fz_caught_message(ctx));
        status = 1;
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return status;
}
