// A terminal's screen as the program's output leaves it, for tests that
// read a pseudo-terminal: the characters at each place and their colour,
// with the few moves the program makes (carriage return, line feed, cursor
// up and down, erase to the end of the line or of the screen, SGR colours,
// a line wrapped at the last column).
// The screen has no bottom: every line written stays readable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TerminalScreen {
  public:
    explicit TerminalScreen(std::size_t columns) : columns_(columns) {}

    // Takes the next bytes the program wrote; an escape sequence may be cut
    // between two calls.
    void Feed(std::string_view bytes);

    // The terminal made `columns` wide; what stood past them is cut off.
    void Resize(std::size_t columns);

    // Each line's text, blanks at its end left off.
    std::vector<std::string> Lines() const;
    // The last line that starts with `start` (the board is drawn under
    // what the program wrote before it); empty when none does.
    std::string LineStarting(const std::string& start) const;
    // The SGR foreground colour (30 to 37; 0: the default) of the first
    // character of `part` in the last line that starts with `start`;
    // -1 when there is no such place.
    int ColourOf(const std::string& start, const std::string& part) const;
    // A line went past the last column and on in the next row, as a
    // terminal wraps it.
    bool Wrapped() const { return wrapped_; }

  private:
    struct Cell {
        std::string character = " ";
        int colour = 0;
    };
    void Put(const std::string& character);
    void Control(char final, const std::string& parameters);
    std::vector<Cell>& Row();

    std::size_t columns_;
    std::vector<std::vector<Cell>> rows_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    int colour_ = 0;
    bool wrapped_ = false;
    std::string pending_;  // an escape sequence or a character not yet whole
};
