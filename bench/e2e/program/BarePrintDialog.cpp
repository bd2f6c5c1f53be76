// The baseline of GTK's print dialog: a plain GTK window that opens GTK's print dialog, nothing of
// the suite. Prints "shown" once its window is on the screen; a line on its standard input opens
// the dialog, and "dialog shown" follows once the dialog is on the screen.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdio>

namespace {

GtkWidget* window = nullptr;

void say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  g_free(line);
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", GTK_WINDOW(window));
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
    say("dialog shown");
    return FALSE;
  }), nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare print dialog");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
    say("shown");
    return FALSE;
  }), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), onInput, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
