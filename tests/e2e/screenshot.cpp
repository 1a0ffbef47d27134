// Saves the whole X screen as a PNG: the run script's proof of what the
// client showed on a display nobody can see.
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) {
        g_printerr("usage: e2e_screenshot <file.png> (with DISPLAY set)\n");
        return 2;
    }
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
    GError* error = nullptr;
    if (!shot || !gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr)) {
        g_printerr("screenshot failed: %s\n", error ? error->message : "no image");
        return 1;
    }
    g_object_unref(shot);
    return 0;
}
