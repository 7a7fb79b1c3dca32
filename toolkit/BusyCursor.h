#pragma once
// The desktop's sign that the program takes no input for a while: the busy cursor over its
// windows while a handler runs that blocks the event loop (a long calculation), back to the
// window's own cursor when the handler ends, also by an error.

class BusyCursor {
public:
    // Shows the busy cursor at once, before the handler blocks the loop.
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
