"""The parts of tools/make-gui.py, the writer of the product screen's GUI XML."""
