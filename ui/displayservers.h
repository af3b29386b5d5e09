#pragma once

class QByteArray;

// Whether the display servers Qt's platform plugins would use answer a connection.
// The X server named by DISPLAY, reached as Qt's xcb plugin reaches it.
bool XDisplayAnswers();
// A Wayland compositor's socket, by name in the runtime folder or by absolute path.
bool WaylandDisplayAnswers(const QByteArray& display);
