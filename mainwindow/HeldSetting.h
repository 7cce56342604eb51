#pragma once

class QComboBox;
class QWidget;

// What a page control that sends a setting to the adapter last showed in
// agreement with it: the value that went to the queue, or the one a reply
// reported. A setting the adapter was not sent (the queue had no room, the
// port would not open) puts its control back there, so the page shows what
// the adapter holds, or a value on its way to it: from the setting's queuing
// until the adapter has answered it, the control shows the value sent, which
// the adapter may yet refuse (a newer value of the same setting replaces one
// still waiting in the queue, so the last one sent is the one it gets). The one place that does, for every such
// control: sliders (their value), choice lists (their row and text), text
// fields (their text) and radio buttons (which of the buttons beside them is
// checked). Kept on the control itself; a control that has held nothing
// keeps what it shows.
namespace heldsetting {

// The control shows what the adapter holds now.
void hold(QWidget* control);
// The adapter holds `row` of the list (a reply said so), whatever the list
// shows meanwhile: held before the list is set, so that a setting its
// change sends and that is refused puts it back to this row.
void holdRow(QComboBox* list, int row);
// Back to what it held, without running its handlers (LayoutHost's
// quietProperty), so nothing goes out again.
void putBack(QWidget* control);
// After an attempt to send the control's setting: held when `queued`,
// else put back. Returns `queued`.
bool settle(QWidget* control, bool queued);

}  // namespace heldsetting
