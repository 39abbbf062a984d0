replug
