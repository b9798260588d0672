/* The schema is built in file-name order. */
