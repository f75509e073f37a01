// Property sheets (filled in with the sheet itself).
