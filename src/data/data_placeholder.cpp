// The data layer's first sources replace this file.
