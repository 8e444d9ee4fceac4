"""typelibgen: turns the library's IDL into C++ declarations, dispatch thunks
and the constant type-library data that the COM runtime serves."""
