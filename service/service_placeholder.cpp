// Keeps the library non-empty until the service sources land.
